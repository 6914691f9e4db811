#!/usr/bin/env python3
"""The grouped time report of the report-run benchmark, built with ReportLab.

Reads the entries of a time.db-shaped file grouped by activity, writes one
table per activity (a group header row, one row per entry, a row with the
group's sum), a page header with the page number, US Letter with margins of
36 points, Liberation Sans 10. Prints the page count and the seconds taken
from the query to the finished PDF file.
"""
import sqlite3
import sys
import time

from reportlab.lib.pagesizes import letter
from reportlab.lib import colors
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle


def main(database, output):
    start = time.perf_counter()
    pdfmetrics.registerFont(TTFont("LiberationSans",
                                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"))
    connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True)
    rows = connection.execute(
        'SELECT "entries"."activityId", "entries"."entry", "entries"."duration" '
        'FROM "entries" ORDER BY "entries"."activityId"').fetchall()
    story = []
    style = TableStyle([
        ("FONT", (0, 0), (-1, -1), "LiberationSans", 10),
        ("LEADING", (0, 0), (-1, -1), 12),
        ("TOPPADDING", (0, 0), (-1, -1), 1),
        ("BOTTOMPADDING", (0, 0), (-1, -1), 1),
        ("LINEBELOW", (0, 0), (-1, 0), 0.5, colors.black),
    ])
    group, data, total = None, [], 0.0

    def flush():
        if data:
            data.append(["Sum", "%g" % total])
            story.append(Table(data, colWidths=[300, 100], style=style, repeatRows=1, hAlign="LEFT"))

    for activity, entry, duration in rows:
        if activity != group:
            flush()
            group, data, total = activity, [["Activity %s" % activity, ""]], 0.0
        data.append([entry, "%g" % (duration or 0)])
        total += duration or 0
    flush()

    def header(canvas, document):
        canvas.setFont("LiberationSans", 10)
        canvas.drawString(36, letter[1] - 30, "Time report - Page %d" % document.page)

    document = SimpleDocTemplate(output, pagesize=letter, leftMargin=36, rightMargin=36,
                                 topMargin=50, bottomMargin=36)
    document.build(story, onFirstPage=header, onLaterPages=header)
    print(document.page, time.perf_counter() - start)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
