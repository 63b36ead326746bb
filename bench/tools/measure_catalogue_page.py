"""Opens a catalogue page in a fresh headless Chromium three times and writes the medians of
what a reader waits for, in milliseconds, as JSON: the first contentful paint, the table ready
(the page's script done), the load event, a sort by the 30 Hz median and a verdict filter on
the whole catalogue (each until the browser has laid the table out again).

    measure_catalogue_page.py PAGE.html FIGURES.json
"""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "tools", "html"))
import cdp  # noqa: E402

MEASURE = """(() => {
    const paint = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint');
    const ready = performance.getEntriesByName('tabla-lista')[0];
    const navigation = performance.getEntriesByType('navigation')[0];
    const timed = (action) => { const t = performance.now(); action(); document.body.getBoundingClientRect(); return performance.now() - t; };
    const sort = timed(() => document.querySelector('th[data-k="4"] button').click());
    const filter = timed(() => { const s = document.getElementById('veredicto'); s.value = 'fuerte';
                                  s.dispatchEvent(new Event('change', {bubbles: true})); });
    return {first_paint_ms: paint ? paint.startTime : -1, table_ready_ms: ready ? ready.startTime : -1,
            load_ms: navigation.loadEventEnd, sort_ms: sort, filter_ms: filter};
})()"""


def measure(path):
    with cdp.Browser() as browser:
        page = browser.new_page()
        page.open(path, timeout=300)
        page.wait_until("document.documentElement.classList.contains('ready')", timeout=300)
        figures = page.evaluate(MEASURE)
        errors = page.errors()
        if errors:
            raise SystemExit("the page reported errors: %s" % errors)
        return figures


def main():
    runs = [measure(sys.argv[1]) for _ in range(3)]
    medians = {key: statistics.median(run[key] for run in runs) for key in runs[0]}
    with open(sys.argv[2], "w") as out:
        json.dump(medians, out)


if __name__ == "__main__":
    main()
