"""A screenshot of a catalogue page as a reader first sees it, in headless Chromium, for the
README: the window's width and height in CSS pixels, optionally with one file's curves open.

    screenshot_page.py PAGE.html OUT.png [--width 1400] [--height 1700] [--open N] [--at ID] [--full]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("out")
    parser.add_argument("--width", type=int, default=1400)
    parser.add_argument("--height", type=int, default=1700)
    parser.add_argument("--open", type=int, default=0, help="open the curves of the Nth file (from 1)")
    parser.add_argument("--full", action="store_true", help="the whole page, not only the window")
    parser.add_argument("--at", default="", help="scroll the element with this id to the top first")
    options = parser.parse_args()

    with cdp.Browser(options.width, options.height) as browser:
        page = browser.new_page(options.width, options.height)
        page.open(options.page)
        page.wait_until("document.documentElement.classList.contains('ready')")
        if options.open:
            page.evaluate("document.querySelectorAll('#archivos button.f')[%d].click()" % (options.open - 1))
        if options.at:
            page.evaluate("document.getElementById(%r).scrollIntoView()" % options.at)
        else:
            page.evaluate("window.scrollTo(0, 0)")
        errors = page.errors()
        if errors:
            raise SystemExit("the page reported errors: %s" % errors)
        page.screenshot(options.out, options.full)


if __name__ == "__main__":
    main()
