"""The catalogue page in a real browser (Debian's headless Chromium, driven over the DevTools
protocol): it opens without a script error or a single request beyond itself; a click on a
column header sorts the table and a second one reverses it, the keyboard does the same;
typing in the name box and choosing a verdict filter the rows; a file's name opens its curves.

The page is made with --summary-from from a shard of 250 made-up files, so it has pages and
every kind of row without analysing anything.

    check_catalogue_browser.py path/to/grundvik-analyse
"""

import json
import math
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import fixture  # noqa: E402

ANALYSER = None
MEDIAN_30 = 4  # the column of the 30 Hz median: name, duration, input, 30 Hz verdict, median
LOUDNESS = 11  # integrated loudness, after the four bands' verdicts and medians


def verdict(band):
    if band["analysedSeconds"] <= 0:
        return "n"
    if band["withinPercent"] / 100 + 1e-9 >= 0.9:
        return "w"
    return "l" if band["tooLoudPercent"] >= band["tooQuietPercent"] else "q"


class CataloguePageInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="grundvik-browser-")
        cls.objects = fixture.made_up_catalogue(250)
        with open(os.path.join(cls.folder, "parte.jsonl"), "w") as shard:
            for o in cls.objects:
                shard.write(json.dumps(o) + "\n")
        status, _, err = fixture.run(ANALYSER, ["--summary-from", "parte.jsonl", "--html", "catalogo.html"], cls.folder)
        assert status == 2, "the shard has failed files: %d %s" % (status, err)
        cls.path = os.path.join(cls.folder, "catalogo.html")
        cls.browser = cdp.Browser()
        cls.page = cls.browser.new_page()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.page.open(self.path)
        self.page.wait_until("document.documentElement.classList.contains('ready')")

    def rows(self, key=MEDIAN_30):
        """The table's file rows as shown: name, the value of one column, the verdicts."""
        return self.page.evaluate("""Array.from(document.querySelectorAll('#archivos > tbody > tr[id^="f"]')).map(r =>
            [r.querySelector('.f').textContent, r.cells[%d] ? r.cells[%d].getAttribute('data-v') : null, r.dataset.s])""" % (key, key))

    def status(self):
        return self.page.evaluate("document.getElementById('estado').textContent")

    def expected_order(self, value, direction=1):
        known = sorted((o for o in self.objects if value(o) is not None), key=lambda o: value(o) * direction)
        return [o["file"] for o in known] + sorted((o["file"] for o in self.objects if value(o) is None))

    def test_opens_without_errors_and_asks_for_nothing_else(self):
        self.assertEqual(self.page.requests(), [self.page.url])
        self.assertEqual(self.page.errors(), [])
        self.assertEqual(len(self.rows()), 100, "one page of rows")
        self.assertEqual(self.status(), "Archivos 1–100 de 250")
        self.assertEqual(self.page.evaluate("performance.getEntriesByType('resource').length"), 0)

    def test_a_click_on_a_header_sorts_and_a_second_reverses(self):
        median = lambda o: o["stats"]["bands"][0]["medianDb"] if "stats" in o else None  # noqa: E731
        header = 'th[data-k="%d"]' % MEDIAN_30

        self.page.click(header + " button")
        shown = self.rows()
        self.assertEqual([r[0] for r in shown], self.expected_order(median)[:100])
        self.assertEqual(self.page.evaluate("document.querySelector('%s').getAttribute('aria-sort')" % header), "ascending")

        # The next page goes on where the first ended; the failed files, without a median,
        # come last.
        self.page.click("#siguiente")
        self.page.click("#siguiente")
        last_page = self.rows()
        self.assertEqual([r[0] for r in last_page], self.expected_order(median)[200:])
        self.assertEqual(last_page[-1][2], "eeee")

        self.page.click(header + " button")
        self.assertEqual(self.status(), "Archivos 1–100 de 250", "sorting starts again at the first page")
        descending = self.expected_order(median, -1)
        self.assertEqual([r[0] for r in self.rows()], descending[:100])
        self.assertEqual(self.page.evaluate("document.querySelector('%s').getAttribute('aria-sort')" % header), "descending")
        self.assertEqual(self.page.errors(), [])

    def test_the_keyboard_sorts_too(self):
        loudness = lambda o: o["loudness"]["integratedLufs"] if "loudness" in o else None  # noqa: E731
        self.page.evaluate("document.querySelector('th[data-k=\"%d\"] button').focus()" % LOUDNESS)
        self.page.press("Enter", "Enter", 13, "\r")
        self.assertEqual([r[0] for r in self.rows(LOUDNESS)], self.expected_order(loudness)[:100])

    def test_typing_in_the_name_box_filters_the_rows(self):
        self.page.click("#buscar")
        self.page.type_text("Canción-001")  # accents and case do not matter
        expected = sorted(o["file"] for o in self.objects if "cancion-001" in o["file"])
        self.page.wait_until("document.getElementById('estado').textContent.startsWith('%d archivos')" % len(expected))
        self.assertEqual([r[0] for r in self.rows()], expected)
        self.assertEqual(self.status(), "%d archivos (de 250)" % len(expected))

        self.page.click("#limpiar")
        self.assertEqual(self.status(), "Archivos 1–100 de 250")

    def test_verdict_filters_and_the_overview_counts_show_the_same_files(self):
        too_loud = sorted(o["file"] for o in self.objects if "stats" in o and verdict(o["stats"]["bands"][0]) == "l")
        self.assertTrue(0 < len(too_loud) < 100, len(too_loud))

        self.page.evaluate("""(() => { const set = (id, v) => { const s = document.getElementById(id); s.value = v;
            s.dispatchEvent(new Event('change', {bubbles: true})); }; set('banda', '0'); set('veredicto', 'fuerte'); })()""")
        self.assertEqual([r[0] for r in self.rows()], too_loud)
        self.assertEqual(self.status(), "%d archivos (de 250)" % len(too_loud))

        self.page.click("#limpiar")
        self.page.click('a.to-filter[data-band="0"][data-verdict="fuerte"]')
        self.assertEqual([r[0] for r in self.rows()], too_loud)
        self.assertEqual(self.page.evaluate("document.getElementById('veredicto').value"), "fuerte")

        failed = sorted(o["file"] for o in self.objects if "error" in o)
        self.page.evaluate("""(() => { const s = document.getElementById('veredicto'); s.value = 'error';
            s.dispatchEvent(new Event('change', {bubbles: true})); })()""")
        self.assertEqual([r[0] for r in self.rows()], failed)

    def test_a_files_name_opens_its_curves_and_closes_them(self):
        first = '#archivos tr[id^="f"]:not(.err) button.f'
        name = self.page.evaluate("document.querySelector('%s').textContent" % first)
        self.page.click(first)
        self.assertEqual(self.page.evaluate("document.querySelector('%s').getAttribute('aria-expanded')" % first), "true")
        detail = self.page.evaluate("""(() => { const d = document.querySelector('tr.detail'); if (!d) return null;
            const c = d.querySelector('canvas'); const g = c.getContext('2d');
            const pixels = g.getImageData(0, 0, c.width, c.height).data; let red = 0;
            for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 180 && pixels[i + 1] < 110 && pixels[i + 2] < 110) red++;
            return {rows: d.querySelectorAll('table.stats tbody tr').length, width: c.width, red: red,
                    previous: d.previousElementSibling.querySelector('.f').textContent}; })()""")
        self.assertIsNotNone(detail)
        self.assertEqual(detail["rows"], 4)
        self.assertEqual(detail["previous"], name)
        self.assertGreater(detail["width"], 300)

        # Its lanes show red exactly when some band's curve, in the page's steps of 0.5 dB,
        # climbs past its tolerance.
        curves = next(o for o in self.objects if o["file"] == name)["curves"]["bandDeviationDb"]
        stepped = lambda v: -18 + round((min(12, max(-18, v)) + 18) * 2) / 2  # noqa: E731
        climbs = any(stepped(v) > above for band, above in zip(curves, (1.5, 3.0, 1.5, 1.5)) for v in band["max"])
        self.assertEqual(detail["red"] > 0, climbs)

        self.page.click(first)
        self.assertEqual(self.page.evaluate("document.querySelectorAll('tr.detail').length"), 0)

    def test_every_shown_file_has_its_inline_chart(self):
        counts = self.page.evaluate("""[document.querySelectorAll('#archivos td.c canvas').length,
            document.querySelectorAll('#archivos > tbody > tr[id^="f"]:not(.err)').length]""")
        self.assertEqual(counts[0], counts[1])
        self.assertGreater(counts[0], 90)


if __name__ == "__main__":
    ANALYSER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
