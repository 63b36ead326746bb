"""The catalogue page (--html) of a real run: well-formed for a strict HTML parser, nothing
loaded from outside, every file of the run in the table (failures with their reason) with the
numbers of its JSON line, the overview agreeing with the summary, the report pictures linked,
and shards merged with --summary-from giving the very same page as one run.

    check_catalogue_page.py path/to/grundvik-analyse
"""

import os
import re
import shutil
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixture  # noqa: E402

ANALYSER = None
ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
VERDICT_CODES = {"within": "w", "tooLoud": "l", "tooQuiet": "q", "noData": "n"}
OPTIONS = ["--loudness", "--reference", "ref.wav", "--quiet"]


def shown(value, plus=False):
    """A number as the page shows it: one decimal, no sign on what rounds to zero."""
    text = "%.1f" % value
    if float(text) == 0:
        return "0.0"
    return ("+" if plus and value > 0 else "") + text


def text_of(element):
    return "".join(element.itertext())


def rows_of(document):
    return [tr for tr in document.iter("tr") if tr.get("id", "").startswith("f")]


def name_of(row):
    return text_of(next(e for e in row.iter() if "f" in e.get("class", "").split()))


class CataloguePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="grundvik-html-")
        cls.names = fixture.make_catalogue(cls.folder)
        status, out, err = fixture.run(ANALYSER, ["--jsonl", "--png", "informes/", "--html", "pagina/catalogo.html"] + OPTIONS + cls.names, cls.folder)
        assert status == 2, "a missing and a broken file: status %d\n%s" % (status, err)
        cls.lines = fixture.json_lines(out)
        cls.files = [line for line in cls.lines if "summary" not in line]
        cls.summary = cls.lines[-1]["summary"]
        cls.page_path = os.path.join(cls.folder, "pagina", "catalogo.html")
        cls.document = fixture.parse_strictly(cls.page_path)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_page_is_spanish_and_loads_nothing_from_outside(self):
        document = self.document
        self.assertEqual(document.get("lang"), "es")
        csp = [m.get("content") for m in document.iter("meta") if m.get("http-equiv") == "Content-Security-Policy"]
        self.assertEqual(len(csp), 1)
        self.assertIn("default-src 'none'", csp[0])

        for element in document.iter():
            self.assertNotIn(element.tag, ("link", "img", "iframe", "object", "embed", "video", "audio", "source", "base"), "elements that load")
            if element.tag == "script":
                self.assertIsNone(element.get("src"))
            for attribute in ("src", "srcset", "poster", "data", "action", "formaction", "background", "ping"):
                self.assertIsNone(element.get(attribute), "%s on <%s>" % (attribute, element.tag))
            href = element.get("href")
            if href is not None:
                self.assertEqual(element.tag, "a")
                self.assertFalse(href.startswith("//") or urllib.parse.urlsplit(href).scheme, href)

        style = "".join(text_of(s) for s in document.iter("style"))
        script = "".join(text_of(s) for s in document.iter("script"))
        self.assertNotRegex(style, r"@import|url\(")
        self.assertNotRegex(script, r"https?:|fetch\(|XMLHttpRequest|WebSocket|EventSource|import\(")

    def test_every_file_is_a_row_with_the_numbers_of_its_json_line(self):
        rows = {name_of(row): row for row in rows_of(self.document)}
        self.assertEqual(len(rows_of(self.document)), len(self.names))
        self.assertEqual(sorted(rows), sorted(f["file"] for f in self.files))
        self.assertIn("odd <b>&'name\".wav", rows, "names are text, never markup")

        for line in self.files:
            row = rows[line["file"]]
            cells = [c for c in row if c.tag in ("th", "td")]

            if "error" in line:
                self.assertIn("err", row.get("class"))
                self.assertEqual(text_of(cells[1]), "Error: " + line["error"])
                continue

            self.assertEqual(float(cells[1].get("data-v")), line["samples"] / line["sampleRate"])
            self.assertEqual(float(cells[2].get("data-v")), line["final"]["inputLevelDb"])
            self.assertEqual(text_of(cells[2]), shown(line["final"]["inputLevelDb"]))
            codes = ""

            for b, band in enumerate(line["stats"]["bands"]):
                verdict, median, difference = cells[3 + 3 * b: 6 + 3 * b]
                codes += VERDICT_CODES[band["verdict"]]
                self.assertEqual(float(verdict.get("data-v")), band["withinPercent"])
                self.assertIn(VERDICT_CODES[band["verdict"]], verdict.get("class").split())
                if band["medianDb"] is None:
                    self.assertIsNone(median.get("data-v"))
                else:
                    self.assertEqual(float(median.get("data-v")), band["medianDb"])
                    self.assertEqual(text_of(median), shown(band["medianDb"], True))
                matched = line["reference"]["levelMatchedDifferenceDb"][b]
                if matched is not None:
                    self.assertEqual(float(difference.get("data-v")), matched)
                    self.assertEqual(text_of(difference), shown(matched, True))

            self.assertEqual(row.get("data-s"), codes)
            loudness, true_peak = cells[15], cells[16]
            for cell, key in ((loudness, "integratedLufs"), (true_peak, "truePeakDbtp")):
                if line["loudness"][key] is None:
                    self.assertIsNone(cell.get("data-v"), key)
                else:
                    self.assertEqual(float(cell.get("data-v")), line["loudness"][key])

            # The chart's curves: the JSON's, in steps of 0.5 dB over the lanes' range.
            encoded = cells[17].get("data-c").split(" ")
            curves = line["curves"]
            self.assertEqual(len(encoded), 10)
            series = [s for band in curves["bandDeviationDb"] for s in (band["min"], band["max"])]
            series += [curves["inputLevelDb"]["min"], curves["inputLevelDb"]["max"]]
            for k, (text, values) in enumerate(zip(encoded, series)):
                lowest, highest = (-30, 0) if k >= 8 else (-18, 12)
                self.assertEqual(len(text), curves["points"])
                for c, v in zip(text, values):
                    self.assertAlmostEqual(lowest + ALPHABET.index(c) / 2, min(highest, max(lowest, v)), delta=0.25 + 1e-9)

            # The report picture beside the page, by a path relative to it.
            links = [a for a in row.iter("a") if "png" in a.get("class", "")]
            self.assertEqual(len(links), 1, line["file"])
            picture = os.path.normpath(os.path.join(self.folder, "pagina", urllib.parse.unquote(links[0].get("href"))))
            self.assertTrue(os.path.isfile(picture), picture)
            self.assertEqual(os.path.dirname(picture), os.path.join(self.folder, "informes"))

    def test_no_number_reads_minus_zero(self):
        body = next(self.document.iter("body"))
        visible = " ".join(text_of(e) for e in body.iter() if e.tag not in ("script", "style"))
        self.assertNotRegex(visible, r"(?<![\w.])-0(\.0+)?(?![\d.])")
        self.assertNotRegex("".join(text_of(t) for t in self.document.iter("title")), r"-0\.0")

    def test_overview_agrees_with_the_summary_and_links_its_files(self):
        document = self.document
        self.assertEqual(text_of(next(document.iter("h1"))), "Catálogo de %d archivos" % self.summary["files"])
        cards = [li for li in document.iter("li") if li.get("class") == "card"]
        self.assertEqual(len(cards), 4)

        for card, band in zip(cards, self.summary["bands"]):
            self.assertEqual(text_of(card.find(".//b")), str(band["passed"]))
            counts = {a.get("data-verdict"): text_of(a) for a in card.iter("a")}
            self.assertEqual(re.search(r"\d+", counts["fuerte"]).group(), str(band["tooLoud"]), counts)
            self.assertEqual(re.search(r"\d+", counts["debil"]).group(), str(band["tooQuiet"]), counts)

        ids = {row.get("id"): name_of(row) for row in rows_of(document)}
        linked = [(a.get("href")[1:], text_of(a)) for a in document.iter("a") if a.get("class") == "to-row"]
        furthest = {f["file"] for band in self.summary["bands"] for f in band["furthestOut"]}
        self.assertTrue(furthest, "the catalogue has files out of tolerance")
        self.assertTrue(furthest.issubset({name for _, name in linked}))
        for row_id, name in linked:
            self.assertEqual(ids[row_id], name)

        errors = next(s for s in document.iter("section") if "errors" in s.get("class", ""))
        listed = text_of(errors)
        for line in self.files:
            if "error" in line:
                self.assertIn(line["file"] + ": " + line["error"], listed)

    def test_shards_give_the_page_one_run_gives(self):
        whole_status, _, err = fixture.run(ANALYSER, ["--html", "entero.html"] + OPTIONS + self.names, self.folder)
        self.assertEqual(whole_status, 2, err)

        for part, names in (("parte-1", self.names[0::2]), ("parte-2", self.names[1::2])):
            _, out, _ = fixture.run(ANALYSER, ["--jsonl"] + OPTIONS + names, self.folder)
            with open(os.path.join(self.folder, part + ".jsonl"), "w") as shard:
                shard.write(out)

        for order in (["parte-1.jsonl", "parte-2.jsonl"], ["parte-2.jsonl", "parte-1.jsonl"]):
            status, _, err = fixture.run(ANALYSER, ["--summary-from"] + order + ["--html", "unido.html"], self.folder)
            self.assertEqual(status, 2, "the failed files fail the merge too: " + err)
            with open(os.path.join(self.folder, "entero.html"), "rb") as a, open(os.path.join(self.folder, "unido.html"), "rb") as b:
                self.assertEqual(a.read(), b.read(), order)


if __name__ == "__main__":
    ANALYSER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
