#!/usr/bin/env python3
"""Turns a guide written in Markdown into one HTML page that Windows opens in a browser, pictures
beside it. Links to the other guides' .md files point at their installed .html names.
Usage: guide_to_html.py GUIDE.md OUT.html TITLE [NAME.md=Installed name.html ...]"""
import html
import sys

import markdown


def main():
    source, out, title, *renames = sys.argv[1:]
    text = open(source, encoding="utf-8").read()
    for rename in renames:
        md, installed = rename.split("=", 1)
        text = text.replace(f"]({md})", f"]({installed.replace(' ', '%20')})")
    body = markdown.markdown(text, extensions=["tables", "fenced_code"], output_format="html5")
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>
body {{ font-family: "Segoe UI", sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }}
code, pre {{ font-family: Consolas, monospace; background: #f3f3f3; }}
pre {{ padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #ccc; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }}
img {{ max-width: 100%; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""
    with open(out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(page)


main()
