"""A small client of the Chrome DevTools Protocol over Chromium's debugging pipe, standard
library only: starts a headless Chromium of its own (fresh profile, no network services),
opens pages, runs script in them, clicks and types as a user does, and records every request
a page makes and every error it reports."""

import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

CHROMIUM = os.environ.get("GRUNDVIK_CHROMIUM", "/usr/bin/chromium")


class BrowserError(RuntimeError):
    pass


class Browser:
    """One headless Chromium, driven through file descriptors 3 (commands) and 4 (answers)."""

    def __init__(self, width=1400, height=1000):
        self.profile = tempfile.mkdtemp(prefix="grundvik-chromium-")
        commands_read, self._commands = os.pipe()
        self._answers, answers_write = os.pipe()

        def give_pipes():
            # The child's descriptors 3 and 4, whatever numbers the pipes got here. Python opens
            # every descriptor close-on-exec; only these two copies are inherited.
            copies = [os.dup(commands_read), os.dup(answers_write)]
            os.dup2(copies[0], 3)
            os.dup2(copies[1], 4)

        args = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--mute-audio", "--hide-scrollbars",
                "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
                "--remote-debugging-pipe", "about:blank"]
        self._log = open(os.path.join(self.profile, "chromium.log"), "wb")
        # A home of its own too, so nothing of the user's is read or written.
        environment = dict(os.environ, HOME=self.profile)
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log, env=environment,
                                        close_fds=False, preexec_fn=give_pipes)
        os.close(commands_read)
        os.close(answers_write)

        self._next_id = 0
        self._pending = {}
        self._events = queue.Queue()
        self.events = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._answers, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                data = json.loads(message)
                if "id" in data:
                    with self._lock:
                        waiting = self._pending.get(data["id"])
                    if waiting is not None:
                        waiting.put(data)
                else:
                    self._events.put(data)
        self._events.put(None)

    def send(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next_id += 1
            identifier = self._next_id
            answer = queue.Queue()
            self._pending[identifier] = answer
        message = {"id": identifier, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        try:
            data = answer.get(timeout=timeout)
        except queue.Empty:
            raise BrowserError("%s: no answer in %d s" % (method, timeout))
        finally:
            with self._lock:
                del self._pending[identifier]
        if "error" in data:
            raise BrowserError("%s: %s" % (method, data["error"]))
        return data.get("result", {})

    def drain(self):
        """Moves the events that have come in to self.events."""
        while True:
            try:
                event = self._events.get_nowait()
            except queue.Empty:
                return
            if event is not None:
                self.events.append(event)

    def wait_for_event(self, method, session=None, timeout=30):
        deadline = time.monotonic() + timeout
        for event in self.events:
            if event.get("method") == method and (session is None or event.get("sessionId") == session):
                return event
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no %s in %d s" % (method, timeout))
            try:
                event = self._events.get(timeout=left)
            except queue.Empty:
                continue
            if event is None:
                raise BrowserError("Chromium ended while waiting for " + method)
            self.events.append(event)
            if event.get("method") == method and (session is None or event.get("sessionId") == session):
                return event

    def new_page(self, width=1400, height=1000):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        for domain in ("Page", "Runtime", "Network", "Log"):
            page.send(domain + ".enable")
        page.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        return page

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._commands, self._answers):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def open(self, path, timeout=60):
        """Loads a file and waits for its load event."""
        self.browser.drain()
        self.browser.events = []
        self.url = "file://" + os.path.abspath(path)
        self.send("Page.navigate", {"url": self.url})
        self.browser.wait_for_event("Page.loadEventFired", self.session, timeout)
        # A load event of the page before may still have been on its way.
        self.wait_until("document.readyState === 'complete' && location.href === %s" % json.dumps(self.url), timeout)

    def evaluate(self, expression, timeout=30):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError("script failed: %s\n%s" % (expression[:200], json.dumps(result["exceptionDetails"])[:2000]))
        return result["result"].get("value")

    def wait_until(self, expression, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate(expression):
                    return
            except BrowserError:
                pass  # the document is being replaced
            time.sleep(0.02)
        raise BrowserError("never true: " + expression)

    def centre_of(self, selector):
        box = self.evaluate("""(() => { const e = document.querySelector(%s); if (!e) return null;
            e.scrollIntoView({block: "center"}); const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % json.dumps(selector))
        if box is None:
            raise BrowserError("nothing matches " + selector)
        return box

    def click(self, selector):
        """A real click: the mouse pressed and released over the element's centre."""
        x, y = self.centre_of(selector)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def type_text(self, text):
        """Keys pressed one by one into whatever has the focus."""
        for character in text:
            self.send("Input.dispatchKeyEvent", {"type": "keyDown", "text": character, "key": character, "unmodifiedText": character})
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": character})

    def press(self, key, code, key_code, text=None):
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "windowsVirtualKeyCode": key_code})

    def screenshot(self, path, full_page=False):
        params = {"format": "png"}
        if full_page:
            size = self.send("Page.getLayoutMetrics")["cssContentSize"]
            params["clip"] = {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}
            params["captureBeyondViewport"] = True
        data = self.send("Page.captureScreenshot", params, timeout=60)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def requests(self):
        """Every URL the page asked for since it was opened."""
        self.browser.drain()
        return [e["params"]["request"]["url"] for e in self.browser.events
                if e.get("method") == "Network.requestWillBeSent" and e.get("sessionId") == self.session]

    def errors(self):
        """Script exceptions, console errors and the browser's own error reports."""
        self.browser.drain()
        found = []
        for e in self.browser.events:
            if e.get("sessionId") != self.session:
                continue
            method, params = e.get("method"), e.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(json.dumps(params["exceptionDetails"])[:500])
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append(json.dumps(params.get("args"))[:500])
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text", "")[:500])
        return found
