#!/usr/bin/env python3
"""Doxygen input filter for the public headers.

The headers document themselves in plain // comments, written for readers of
the header. This filter hands them to Doxygen as documentation without
changing the files:
  - the overview after "#pragma once" becomes the file's page, its indented
    lines (the usage example) a code block;
  - a comment block right above a declaration documents that declaration;
  - a comment after a declaration on its line documents that declaration.
A comment block followed by a blank line (a section heading) stays a plain
comment. Every line stays where it is, so Doxygen's messages point at the
header's own lines.
"""
import re
import sys

COMMENT = re.compile(r'^(\s*)//(?![/!])\s?(.*)$')
TRAILING = re.compile(r'^(\s*\S.*?)(\s+)//(?![/!<])\s?(.*)$')
# Code that a trailing comment documents: a declaration or an enumerator.
DECLARATION_END = re.compile(r'([;,{}]|^\s*\w+(\s*=\s*[^;]*)?)\s*$')


def quotes_balanced(code):
    return code.count('"') % 2 == 0 and code.count("'") % 2 == 0


def block_end(lines, i):
    while i < len(lines) and COMMENT.match(lines[i]):
        i += 1
    return i


def filtered(lines):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('#pragma once') and i + 1 < len(lines) and COMMENT.match(lines[i + 1]):
            out.append(line + '  /// \\file')
            end = block_end(lines, i + 1)
            for j in range(i + 1, end):
                text = COMMENT.match(lines[j]).group(2)
                # Indented lines are the example: a Markdown code block.
                out.append('///     ' + text if text.startswith('  ') else '/// ' + text)
            i = end
            continue
        if COMMENT.match(line):
            end = block_end(lines, i)
            follows = lines[end].strip() if end < len(lines) else ''
            documents = follows != '' and not follows.startswith(('#', '}'))
            for j in range(i, end):
                m = COMMENT.match(lines[j])
                out.append(m.group(1) + ('/// ' if documents else '// ') + m.group(2))
            i = end
            continue
        m = TRAILING.match(line)
        if m and quotes_balanced(m.group(1)) and not m.group(1).lstrip().startswith('#') \
                and DECLARATION_END.search(m.group(1)):
            out.append(m.group(1) + m.group(2) + '///< ' + m.group(3))
        else:
            out.append(line)
        i += 1
    return out


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    sys.stdout.write('\n'.join(filtered(lines)))


if __name__ == '__main__':
    main()
