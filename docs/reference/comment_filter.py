#!/usr/bin/env python3
"""Doxygen input filter for the public headers.

The headers document themselves in plain // comments, written for readers of
the header. This filter hands them to Doxygen as documentation without
changing the files:
  - the overview after "#pragma once" becomes the file's page, its indented
    lines (the usage example) a code block;
  - a comment block right above a declaration documents that declaration;
  - a comment after a declaration on its line documents that declaration;
  - an undocumented overload right after a documented declaration of the
    same name (a getter and its setter) shares that declaration's comment;
  - an alias under an interface's name, "Text CField_GetValue() const {
    return GetValue(); }", says whose alias it is;
  - the rest of a run of constants below a documented one shares its
    comment ("// Reserved parameter keys." above kKeyKeyword, kKeyTp, ...);
  - "using XPtr = std::shared_ptr<X>;" documents itself;
  - a comment above a dispatch number and the operation that follows it
    ("static constexpr DispId kDispX = 1;" then "virtual ... X(...)")
    documents the operation; the number says whose it is.
Backslashes and <words> in comments are text, not Doxygen commands or HTML.
A comment block followed by a blank line (a section heading) stays a plain
comment. Every line stays where it is, so Doxygen's messages point at the
header's own lines.
"""
import re
import sys

COMMENT = re.compile(r'^(\s*)//(?![/!])\s?(.*)$')
TRAILING = re.compile(r'^(\s*\S.*?)(\s+)//(?![/!<])\s?(.*)$')
# Code that a trailing comment documents: a declaration or an enumerator.
NAME = re.compile(r'(?:operator\s*\S+?|~?\w+)(?=\s*\()')
DECLARATION_END = re.compile(r'([;,{}]|^\s*\w+(\s*=\s*[^;]*)?)\s*$')


def quotes_balanced(code):
    return code.count('"') % 2 == 0 and code.count("'") % 2 == 0


def block_end(lines, i):
    while i < len(lines) and COMMENT.match(lines[i]):
        i += 1
    return i


DISPATCH = re.compile(r'^\s*static constexpr DispId kDisp\w+ = \d+;\s*$')
SHARED_POINTER = re.compile(r'^(\s*)using (\w+) = std::shared_ptr<([\w:]+)>;\s*$')


def doxygen_text(comment):
    """A comment's words as Doxygen text."""
    comment = re.sub(r'\\(?=[A-Za-z])', r'\\\\', comment)
    return re.sub(r'<(\w+)>', r'&lt;\1&gt;', comment)


ALIAS = re.compile(r'\b(\w+)_(\w+)\s*\(.*\{\s*(return\s+)?\2\(.*\}\s*$')


CONSTANT = re.compile(r'^\s*(inline |static )*constexpr\s+[^(]*?(\w+)\s*=')


def declared_name(line):
    m = CONSTANT.match(line)
    if m:
        return ('constant', m.group(2))
    m = NAME.search(line)
    return m.group(0) if m else None


def filtered(lines):
    out = []
    i = 0
    documented = None  # (name, comment) of the declaration just documented
    while i < len(lines):
        line = lines[i]
        shared, documented = documented, None
        if line.startswith('#pragma once') and i + 1 < len(lines) and COMMENT.match(lines[i + 1]):
            out.append(line + '  /// \\file')
            end = block_end(lines, i + 1)
            for j in range(i + 1, end):
                text = COMMENT.match(lines[j]).group(2)
                # Indented lines are the example: a Markdown code block.
                out.append('///     ' + text if text.startswith('  ') else '/// ' + doxygen_text(text))
            i = end
            continue
        if COMMENT.match(line):
            end = block_end(lines, i)
            if end + 1 < len(lines) and DISPATCH.match(lines[end]) and declared_name(lines[end + 1]):
                joined = doxygen_text(' '.join(COMMENT.match(l).group(2) for l in lines[i:end]))
                out.extend(lines[i:end])
                out.append(lines[end] + '  ///< The dispatch number of ' + declared_name(lines[end + 1]) + '.')
                last = end + 1  # a declaration of several lines takes its text on its last one
                while last + 1 < len(lines) and not lines[last].rstrip().endswith((';', '{', '}')):
                    last += 1
                out.extend(lines[end + 1:last])
                out.append(lines[last] + '  ///< ' + joined)
                i = last + 1
                continue
            follows = lines[end].strip() if end < len(lines) else ''
            documents = follows != '' and not follows.startswith(('#', '}'))
            for j in range(i, end):
                m = COMMENT.match(lines[j])
                out.append(m.group(1) + ('/// ' + doxygen_text(m.group(2)) if documents else '// ' + m.group(2)))
            if documents and end < len(lines) and declared_name(lines[end]):
                documented = (declared_name(lines[end]), doxygen_text(' '.join(COMMENT.match(l).group(2) for l in lines[i:end])))
                out.append(lines[end])
                i = end + 1
                continue
            i = end
            continue
        name = declared_name(line) if line.strip() and '//' not in line else None
        if shared and name and (name == shared[0] or (isinstance(name, tuple) and isinstance(shared[0], tuple))):
            out.append(line + '  ///< ' + shared[1])
            documented = shared
            i += 1
            continue
        m = ALIAS.search(line)
        if m and '//' not in line:
            out.append(line + '  ///< ' + m.group(2) + '() under the name of the ' + m.group(1) + ' interface.')
            i += 1
            continue
        m = SHARED_POINTER.match(line)
        if m and '//' not in line:
            out.append(line + '  ///< A shared reference to a ' + m.group(3) + '.')
            i += 1
            continue
        m = TRAILING.match(line)
        if m and quotes_balanced(m.group(1)) and not m.group(1).lstrip().startswith('#') \
                and not m.group(3).startswith('NOLINT') \
                and DECLARATION_END.search(m.group(1)):
            out.append(m.group(1) + m.group(2) + '///< ' + doxygen_text(m.group(3)))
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
