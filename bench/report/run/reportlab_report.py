#!/usr/bin/env python3
"""The grouped time report of the report-run benchmark, built with ReportLab.

The fastest idiomatic ReportLab form: the canvas and drawString, no
flowables. It reads the entries of a time.db-shaped file grouped by activity
and places the same bands where the report engine places them: a page header
with the page number at the top margin, then one band of 14 points per group
header (the activity), per entry (the entry and its duration) and per group
trailer ("Sum" and the group's sum), a new page when the next band would end
below the content limit. US Letter, left margin 36, Liberation Sans 10
embedded (subset) as in the engine's PDF, page streams compressed as the
engine's are.

Arguments: database, output PDF, and optionally the content limit (the page
coordinate that no band may pass; the engine's, with a page header and no
page footer, is the page height less the top margin). Prints the page count, the seconds taken from the query to the
finished PDF file and the number of entry rows written.
"""
import sqlite3
import sys
import time

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

TOP, BOTTOM, LEFT, BAND = 18, 18, 36, 14
FONT_SIZE = 10
ASCENT = 0.905 * FONT_SIZE   # Liberation Sans: the engine puts the baseline there


def number(value):
    value = value or 0
    return "%d" % value if float(value).is_integer() else "%g" % value


def main(database, output, limit=None):
    start = time.perf_counter()
    width, height = letter
    if limit is None:
        limit = height - TOP
    pdfmetrics.registerFont(TTFont("LiberationSans",
                                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"))
    connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
    rows = connection.execute(
        'SELECT "entries"."activityId", "entries"."entry", "entries"."duration" '
        'FROM "entries" ORDER BY "entries"."activityId"')
    pdf = canvas.Canvas(output, pagesize=letter, pageCompression=1)
    state = {"page": 0, "y": 0.0}

    def new_page():
        if state["page"]:
            pdf.showPage()
        state["page"] += 1
        pdf.setFont("LiberationSans", FONT_SIZE)
        pdf.drawString(LEFT, height - (TOP + ASCENT), "Time report - Page %d" % state["page"])
        state["y"] = TOP + BAND + 1

    def band(left_text, right_text=None):
        if state["y"] + BAND > limit:
            new_page()
        baseline = height - (state["y"] + ASCENT)
        if left_text:
            pdf.drawString(LEFT, baseline, left_text)
        if right_text:
            pdf.drawString(LEFT + 300, baseline, right_text)
        state["y"] += BAND

    new_page()
    group, total, count = None, 0.0, 0
    for activity, entry, duration in rows:
        if activity != group:
            if group is not None:
                band("Sum", number(total))
            group, total = activity, 0.0
            band(str(activity))
        band(entry, number(duration))
        total += duration or 0
        count += 1
    if group is not None:
        band("Sum", number(total))
    pdf.save()
    print(state["page"], time.perf_counter() - start, count)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else None)
