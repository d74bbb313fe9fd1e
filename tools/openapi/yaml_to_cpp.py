#!/usr/bin/env python3
"""Turns docs/openapi.yaml into a C++ source that holds it as JSON, for /openapi.json.

usage: yaml_to_cpp.py INPUT.yaml OUTPUT.cpp VERSION
The served description carries the program's VERSION as info.version.
"""
import json
import os
import sys

import yaml


def c_literal_pieces(text, width=2000):
    """The text as adjacent C++ string literals, escapes never split."""
    pieces, current, size = [], [], 0
    for ch in text:
        code = ord(ch)
        if ch == '\\':
            esc = '\\\\'
        elif ch == '"':
            esc = '\\"'
        elif 32 <= code < 127:
            esc = ch
        else:  # compact ASCII JSON has none
            raise SystemExit('unexpected character U+%04X in the JSON text' % code)
        current.append(esc)
        size += len(esc)
        if size >= width:
            pieces.append(''.join(current))
            current, size = [], 0
    if current:
        pieces.append(''.join(current))
    return pieces


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    source, target, version = sys.argv[1:]
    with open(source, encoding='utf-8') as f:
        document = yaml.safe_load(f)
    if not isinstance(document, dict) or 'paths' not in document:
        raise SystemExit(f'{source}: not an OpenAPI description')
    document.setdefault('info', {})['version'] = version
    # ASCII only: other characters as JSON escapes. A value YAML reads as
    # something JSON has not (a date) fails here.
    text = json.dumps(document, ensure_ascii=True, separators=(',', ':'))
    body = '\n'.join('    "%s"' % piece for piece in c_literal_pieces(text))
    out = (
        '// Generated from docs/openapi.yaml by tools/openapi/yaml_to_cpp.py: edit the YAML.\n'
        '#include "http/openapi.hpp"\n\n'
        'namespace http {\n\n'
        'std::string_view OpenApiJson() {\n'
        '  static constexpr char k_text[] =\n'
        f'{body};\n'
        '  return {k_text, sizeof k_text - 1};\n'
        '}\n\n'
        '} // namespace http\n')
    temporary = target + '.tmp'
    with open(temporary, 'w', encoding='ascii') as f:
        f.write(out)
    os.replace(temporary, target)


if __name__ == '__main__':
    main()
