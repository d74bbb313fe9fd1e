#!/usr/bin/env python3
"""Generates the CT-e and MDF-e document models from the published XSDs.

    xsd2cpp.py <schemas folder> <source root>

Writes src/dfe/cte/model/generated/ and src/dfe/mdfe/model/generated/ under
<source root>: the model structs (one per group of the layout, merged over the
documents a model covers), the code tables of the coded fields, one FieldDecl
per element and one write()/read() per group in schema order. Standard library
only; the output depends on nothing but the schemas and overlay.py.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import overlay  # noqa: E402

XS = "{http://www.w3.org/2001/XMLSchema}"
UNBOUNDED = 1 << 30


# --- Schema loading ----------------------------------------------------------

class Schema:
    """Named types and global elements of one schema file and its includes."""

    def __init__(self, root_dir):
        self.root_dir = root_dir
        self.complex = {}
        self.simple = {}
        self.elements = {}
        self.loaded = set()

    def load(self, rel):
        path = os.path.normpath(os.path.join(self.root_dir, rel))
        if path in self.loaded:
            return
        self.loaded.add(path)
        tree = ET.parse(path).getroot()
        for child in tree:
            if child.tag in (XS + "include", XS + "import"):
                loc = child.get("schemaLocation")
                if loc and "xmldsig" not in loc:
                    self.load(os.path.join(os.path.dirname(os.path.relpath(path, self.root_dir)), loc))
            elif child.tag == XS + "complexType":
                self.complex.setdefault(child.get("name"), child)
            elif child.tag == XS + "simpleType":
                self.simple.setdefault(child.get("name"), child)
            elif child.tag == XS + "element":
                self.elements.setdefault(child.get("name"), child)


def local(name):
    return name.split(":", 1)[1] if name and ":" in name else name


def documentation(node):
    ann = node.find(XS + "annotation")
    if ann is None:
        return ""
    doc = ann.find(XS + "documentation")
    if doc is None or doc.text is None:
        return ""
    return " ".join(doc.text.split())


def occurs(node):
    lo = int(node.get("minOccurs", "1"))
    hi = node.get("maxOccurs", "1")
    return lo, (UNBOUNDED if hi == "unbounded" else int(hi))


# --- Intermediate form -------------------------------------------------------

class Leaf:
    def __init__(self, name, lo, hi, doc):
        self.name, self.lo, self.hi, self.doc = name, lo, hi, doc
        self.kind = "text"          # text, int, dec, date, datetime, datetimeutc, time, enum
        self.places = 0
        self.minlen = 0
        self.maxlen = 0
        self.enum = None            # EnumDef
        self.in_choice = False


class Group:
    def __init__(self, name, lo, hi, doc, struct):
        self.name, self.lo, self.hi, self.doc, self.struct = name, lo, hi, doc, struct
        self.in_choice = False


class Choice:
    def __init__(self, lo, branches):
        self.lo = lo
        self.branches = branches    # list of lists of Leaf/Group


class Attr:
    def __init__(self, name, required, doc):
        self.name, self.required, self.doc = name, required, doc


class StructDef:
    def __init__(self, key, cname):
        self.key, self.cname = key, cname
        self.fields = {}            # name -> cpp type (merged, insertion order)
        self.docs = {}
        self.deps = []


class EnumDef:
    def __init__(self, key, cname, external=False):
        self.key, self.cname, self.external = key, cname, external
        self.values = []            # (identifier, code)

    def add_codes(self, codes, field):
        known = {c for _, c in self.values}
        for code in codes:
            if code not in known:
                self.values.append((ident(field + code), code))
                known.add(code)


CPP_KEYWORDS = {"and", "and_eq", "bitand", "bitor", "compl", "not", "not_eq", "or", "or_eq", "xor", "xor_eq",
                "class", "default", "delete", "new", "union", "register", "template", "this", "operator",
                "private", "public", "protected", "case", "switch", "long", "short", "int", "char", "auto"}


def member(name):
    """C++ member name of a layout element: the element name, with "_" after a keyword."""
    return name + "_" if name in CPP_KEYWORDS else name


def ident(text):
    out = re.sub(r"[^0-9A-Za-z_]", "_", text)
    return out if not out[0].isdigit() else "_" + out


def cap(name):
    return name[0].upper() + name[1:]


class Model:
    """All structs and enums of one model (CT-e or MDF-e), merged over its documents."""

    def __init__(self, root_struct_name):
        self.structs = {}
        self.enums = {}
        self.names = set(overlay.RESERVED_NAMES)
        self.root_struct_name = root_struct_name

    def struct(self, key, wanted, parent_cname):
        if key in self.structs:
            return self.structs[key]
        cname = wanted
        if cname in self.names:
            cname = parent_cname + cname[1:]
        n = 2
        base = cname
        while cname in self.names:
            cname = "%s%d" % (base, n)
            n += 1
        self.names.add(cname)
        s = StructDef(key, cname)
        self.structs[key] = s
        return s

    def enum(self, key, wanted, external=False, values=None):
        if key in self.enums:
            return self.enums[key]
        cname = wanted
        if not external:
            base = cname
            n = 2
            while cname in self.names:
                cname = "%s%d" % (base, n)
                n += 1
            self.names.add(cname)
        e = EnumDef(key, cname, external)
        if values:
            e.values = list(values)
        self.enums[key] = e
        return e


class Builder:
    """Turns the schema of one document into Leaf/Group/Choice trees."""

    def __init__(self, schema, model, doc_cname):
        self.schema = schema
        self.model = model
        # A group directly under the signed element whose name another document
        # already took is named after its own document (TCTeSimpInfCarga).
        self.doc_cname = doc_cname

    def parent_name(self, parent):
        return self.doc_cname if parent.key == "root" else parent.cname

    # Simple types
    def facets(self, simple, chain):
        restr = simple.find(XS + "restriction")
        info = {}
        if restr is None:
            return info
        base = restr.get("base")
        nested = restr.find(XS + "simpleType")
        if nested is not None:
            info = self.facets(nested, chain)
        elif base and not base.startswith("xs:"):
            name = local(base)
            chain.append(name)
            if name in self.schema.simple:
                info = self.facets(self.schema.simple[name], chain)
        elif base:
            info.setdefault("base", base)
        mine = {}
        enums = [e.get("value") for e in restr.findall(XS + "enumeration")]
        if enums:
            mine["enum"] = enums
        pats = [p.get("value") for p in restr.findall(XS + "pattern")]
        if pats:
            mine["pattern"] = pats[0]
        for f in ("minLength", "maxLength", "length", "fractionDigits", "totalDigits"):
            e = restr.find(XS + f)
            if e is not None:
                mine[f] = int(e.get("value"))
        info = dict(info)
        info.update(mine)
        return info

    def leaf(self, node, name, lo, hi, doc, parent_key):
        leaf = Leaf(name, lo, hi, doc)
        chain = []
        tname = node.get("type")
        if tname and not tname.startswith("xs:"):
            chain.append(local(tname))
            info = self.facets(self.schema.simple[local(tname)], chain)
        elif tname:
            info = {"base": tname}
        else:
            st = node.find(XS + "simpleType")
            info = self.facets(st, chain) if st is not None else {"base": "xs:string"}
        self.classify(leaf, chain, info, parent_key)
        return leaf

    def classify(self, leaf, chain, info, parent_key):
        name = leaf.name
        enums = info.get("enum")
        pattern = info.get("pattern", "")
        lengths = (info.get("minLength", info.get("length", 0)), info.get("maxLength", info.get("length", 0)))
        ext = next((overlay.EXTERNAL_ENUMS[c] for c in chain if c in overlay.EXTERNAL_ENUMS), None)
        if ext is None and enums and name in overlay.EXTERNAL_ENUMS:
            ext = overlay.EXTERNAL_ENUMS[name]
        if ext:
            leaf.kind = "enum"
            leaf.enum = self.model.enum("ext:" + ext, ext, external=True)
            return
        named = next((c for c in chain if c in overlay.NAMED_ENUMS), None)
        if named is None and enums and ("element:" + name) in overlay.NAMED_ENUMS and (
                len(enums) > 1 or name in overlay.SINGLE_CODE_ENUMS):
            named = "element:" + name
        if named:
            cname, values = overlay.NAMED_ENUMS[named]
            leaf.kind = "enum"
            leaf.enum = self.model.enum("named:" + cname, cname, values=values)
            if values is None:
                leaf.enum.add_codes(enums, name)
            return
        if any(c in ("TCnpj", "TCnpjOpc") for c in chain):
            leaf.kind, leaf.minlen, leaf.maxlen = "cnpj", 14, 14
            return
        elif "TCpf" in chain:
            leaf.kind, leaf.minlen, leaf.maxlen = "cpf", 11, 11
            return
        elif any(c in overlay.TEXT_TYPES for c in chain):
            leaf.kind = "text"
        elif any(re.match(r"TDec_?\d{4}", c) for c in chain):
            # TDec_0302 (3 digits, 2 places), TDec_0302_0303 (2 or 3 places),
            # TDec_0302_04RTC (2 to 4 places), TDec1302RTC.
            m = re.match(r"TDec_?(\d\d)(\d\d)(?:_(\d\d)(\d\d)?)?", next(c for c in chain if re.match(r"TDec_?\d{4}", c)))
            body = int(m.group(1))
            places = max(int(m.group(2)), int(m.group(4) or m.group(3) or 0))
            leaf.kind, leaf.places = "dec", places
            leaf.minlen, leaf.maxlen = 1, body + places
            return
        elif "TDateTimeUTC" in chain:
            leaf.kind = "datetimeutc"
            return
        elif "TData" in chain or info.get("base") == "xs:date":
            leaf.kind = "date"
            return
        elif "TTime" in chain or info.get("base") == "xs:time":
            leaf.kind = "time"
            return
        elif info.get("base") == "xs:dateTime":
            leaf.kind = "datetime"
            return
        elif any(c in overlay.INT_TYPES for c in chain):
            width = overlay.INT_TYPES[next(c for c in chain if c in overlay.INT_TYPES)]
            leaf.kind, leaf.minlen, leaf.maxlen = "int", width, max(width, 9)
            return
        elif enums and len(enums) > 1 and all(e.isdigit() and len(e) <= 2 for e in enums):
            leaf.kind = "enum"
            leaf.enum = self.model.enum("anon:" + parent_key + "/" + name, "T" + cap(name))
            leaf.enum.add_codes(enums, name)
            return
        else:
            m = re.fullmatch(r"\[0-9\]\{(\d+)\}", pattern)
            m2 = re.fullmatch(r"(?:0\|)?\[1-9\](?:\{1\})?(?:\[0-9\]\{0,(\d+)\})?", pattern)
            if m and int(m.group(1)) <= 9:
                leaf.kind, leaf.minlen, leaf.maxlen = "int", int(m.group(1)), int(m.group(1))
                return
            if m2:
                leaf.kind, leaf.minlen, leaf.maxlen = "int", 1, 1 + int(m2.group(1) or 0)
                return
            leaf.kind = "text"
        if enums:
            leaf.minlen, leaf.maxlen = min(len(e) for e in enums), max(len(e) for e in enums)
            return
        leaf.minlen, leaf.maxlen = lengths
        m = re.fullmatch(r"\[0-9\]\{(\d+)(?:,(\d+))?\}", pattern)
        if m and not leaf.maxlen:
            leaf.minlen, leaf.maxlen = int(m.group(1)), int(m.group(2) or m.group(1))

    # Complex types
    def element(self, node, path, parent, in_choice=False):
        name = node.get("name")
        if name is None:
            return None     # ds:Signature and other references: hand-written
        lo, hi = occurs(node)
        doc = documentation(node)
        tname = node.get("type")
        ct = node.find(XS + "complexType")
        if tname and local(tname) in self.schema.complex:
            alias = overlay.TYPE_ALIASES.get(local(tname), local(tname))
            key = "type:" + alias
            struct = self.model.struct(key, alias, self.parent_name(parent))
            body = self.schema.complex[local(tname)]
            sub = "type:" + alias
        elif ct is not None:
            key = "anon:" + path + "/" + name
            struct = self.model.struct(key, "T" + cap(name), self.parent_name(parent))
            body = ct
            sub = path + "/" + name
        else:
            leaf = self.leaf(node, name, lo, hi, doc, parent.key)
            leaf.in_choice = in_choice
            return leaf
        group = Group(name, lo, hi, doc, struct)
        group.in_choice = in_choice
        group.items, group.attrs = self.content(body, sub, struct)
        return group

    def content(self, body, path, struct):
        items = []
        attrs = []
        for child in body:
            if child.tag == XS + "sequence":
                items += self.particles(child, path, struct)
            elif child.tag == XS + "choice":
                items.append(self.choice(child, path, struct))
            elif child.tag == XS + "attribute":
                attrs.append(Attr(child.get("name"), child.get("use") == "required", documentation(child)))
        return items, attrs

    def particles(self, seq, path, struct, in_choice=False):
        out = []
        for child in seq:
            if child.tag == XS + "element":
                item = self.element(child, path, struct, in_choice)
                if item is not None and item.name not in overlay.HAND_WRITTEN:
                    out.append(item)
            elif child.tag == XS + "choice":
                out.append(self.choice(child, path, struct))
            elif child.tag == XS + "sequence":
                lo, hi = occurs(child)
                if lo == 0 and not in_choice:
                    out.append(Choice(0, [self.particles(child, path, struct, True)]))
                else:
                    out += self.particles(child, path, struct, in_choice)
            elif child.tag == XS + "any":
                out.append(("any", path))
        return out

    def choice(self, node, path, struct):
        lo, _ = occurs(node)
        branches = []
        for child in node:
            if child.tag == XS + "element":
                item = self.element(child, path, struct, True)
                if item is not None:
                    branches.append([item])
            elif child.tag == XS + "sequence":
                branches.append(self.particles(child, path, struct, True))
        return Choice(lo, branches)


# --- Merging the documents into the model structs ----------------------------

CPP_LEAF = {"text": "std::string", "cnpj": "std::string", "cpf": "std::string", "int": "int", "dec": "double", "date": "util::TDateTime",
            "datetime": "util::TDateTime", "datetimeutc": "util::TDataHora", "time": "util::TDateTime"}


def leaf_base(leaf):
    return leaf.enum.cname if leaf.kind == "enum" else CPP_LEAF[leaf.kind]


def container(item):
    if item.hi > 1:
        return 2
    if isinstance(item, Group):
        return 1 if (item.lo == 0 or item.in_choice) else 0
    return 1 if (item.kind == "enum" and (item.lo == 0 or item.in_choice)) else 0


def wrap(base, rank):
    return [base, "std::optional<%s>" % base, "std::vector<%s>" % base][rank]


def flat_items(items):
    for item in items:
        if isinstance(item, Choice):
            for branch in item.branches:
                yield from flat_items(branch)
        elif isinstance(item, tuple):
            continue
        else:
            yield item


def merge(group, model, modal_groups):
    """Adds the fields of `group` (and below) to the model structs."""
    s = group.struct
    items = list(flat_items(group.items))
    if any(isinstance(i, tuple) for i in group.items):
        items += modal_groups
    for attr in group.attrs:
        s.fields.setdefault(attr.name, ["std::string", 0, "attr"])
        s.docs.setdefault(attr.name, attr.doc)
    for item in items:
        rank = container(item)
        base = item.struct.cname if isinstance(item, Group) else leaf_base(item)
        have = s.fields.get(item.name)
        if have is None:
            s.fields[item.name] = [base, rank, "group" if isinstance(item, Group) else "leaf"]
            s.docs[item.name] = item.doc
        else:
            if have[0] != base:
                raise SystemExit("conflicting types for %s.%s: %s / %s" % (s.cname, item.name, have[0], base))
            have[1] = max(have[1], rank)
        if isinstance(item, Group):
            if item.struct.cname not in s.deps:
                s.deps.append(item.struct.cname)
            merge(item, model, [])


# --- C++ output --------------------------------------------------------------

HEADER = "// Generated by tools/xsd2cpp from the published %s schemas. Do not edit.\n"

KIND = {"text": "tcStr", "cnpj": "tcCNPJ", "cpf": "tcCPF", "int": "tcInt", "date": "tcDat", "datetime": "tcDatHor",
        "datetimeutc": "tcDatHorUTC", "time": "tcHor", "enum": "tcStr"}


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Emitter:
    def __init__(self, model, ns, label):
        self.model, self.ns, self.label = model, ns, label

    def ordered_structs(self):
        by_name = {s.cname: s for s in self.model.structs.values()}
        done, order = set(), []

        def visit(s):
            if s.cname in done:
                return
            done.add(s.cname)
            for d in s.deps:
                visit(by_name[d])
            order.append(s)
        for s in sorted(by_name.values(), key=lambda x: x.cname):
            visit(s)
        return order

    def model_header(self, hand_header, extras):
        out = [HEADER % self.label, "#pragma once\n\n"]
        out.append('#include "%s"\n' % hand_header)
        out.append('#include "dfe/tipos.hpp"\n#include "util/datetime.hpp"\n\n')
        out.append("#include <optional>\n#include <string>\n#include <string_view>\n#include <vector>\n\n")
        out.append("namespace %s {\n\n" % self.ns)
        for e in sorted((e for e in self.model.enums.values() if not e.external), key=lambda e: e.cname):
            out.append("enum class %s {\n" % e.cname)
            for vid, code in e.values:
                out.append("  %s, // %s\n" % (vid, code))
            out.append("};\n")
            out.append("std::string_view Codigo(%s v);\n" % e.cname)
            out.append("bool DeCodigo(std::string_view codigo, %s& out);\n\n" % e.cname)
        for s in self.ordered_structs():
            out.append("struct %s {\n" % s.cname)
            if s.cname == self.model.root_struct_name:
                out += ["  %s\n" % x for x in extras[0]]
            for name, (base, rank, _) in s.fields.items():
                init = ""
                if rank == 0 and base in ("int", "double", "util::TDateTime"):
                    init = " = 0"
                elif rank == 0 and base in (e.cname for e in self.model.enums.values()):
                    init = "{}"
                doc = s.docs.get(name, "")
                comment = ("  // " + doc[:100]) if doc else ""
                out.append("  %s %s%s;%s\n" % (wrap(base, rank), member(name), init, comment))
            if s.cname == self.model.root_struct_name:
                out += ["  %s\n" % x for x in extras[1]]
            out.append("};\n\n")
        out.append("} // namespace %s\n" % self.ns)
        return "".join(out)

    def model_source(self, header):
        out = [HEADER % self.label, '#include "%s"\n\n#include <array>\n#include <utility>\n\n' % header]
        out.append("namespace %s {\n\n" % self.ns)
        for e in sorted((e for e in self.model.enums.values() if not e.external), key=lambda e: e.cname):
            out.append("namespace {\n// clang-format off\nconstexpr std::array<std::pair<%s, std::string_view>, %d> k_%s = {{\n"
                       % (e.cname, len(e.values), e.cname))
            for vid, code in e.values:
                out.append("  {%s::%s, %s},\n" % (e.cname, vid, cstr(code)))
            out.append("}};\n// clang-format on\n} // namespace\n\n")
            out.append("std::string_view Codigo(%s v) {\n  for (const auto& [value, code] : k_%s)\n"
                       "    if (value == v) return code;\n  return {};\n}\n\n" % (e.cname, e.cname))
            out.append("bool DeCodigo(std::string_view codigo, %s& out) {\n  for (const auto& [value, code] : k_%s)\n"
                       "    if (code == codigo) {\n      out = value;\n      return true;\n    }\n"
                       "  out = %s::%s;\n  return false;\n}\n\n" % (e.cname, e.cname, e.cname, e.values[0][0]))
        out.append("} // namespace %s\n" % self.ns)
        return "".join(out)


class DocEmitter:
    """write()/read() of one document (CTe, CTeOS, MDFe) over the merged structs."""

    def __init__(self, model, root_group, modal_groups):
        self.model = model
        self.root = root_group
        self.modals = modal_groups
        self.decls = []
        self.decl_names = {}
        self.row = 0
        self.writers = {}
        self.readers = {}
        self.limiters = {}
        self.order = []

    def field_decl(self, struct, leaf, occ):
        key = (struct.cname, leaf.name, occ)
        if key in self.decl_names:
            return self.decl_names[key]
        self.row += 1
        name = "k_%s_%s%s" % (struct.cname, leaf.name, "" if occ == leaf_occ(leaf) else "_obrig")
        if leaf.kind == "dec":
            kind = "tcDe%d" % leaf.places
        else:
            kind = KIND[leaf.kind]
        self.decls.append("constexpr TCampo %s{\"#%03d\", %s, %d, %d, %d, TTipoCampo::%s, %s};\n" % (
            name, self.row, cstr(leaf.name), leaf.minlen, leaf.maxlen, occ, kind, cstr(leaf.doc)))
        self.decl_names[key] = name
        return name

    def run(self):
        self.group_fn(self.root)
        return self

    # One function per struct for this document.
    def group_fn(self, group):
        s = group.struct
        if s.cname in self.writers:
            return
        self.writers[s.cname] = None
        self.order.append(s.cname)
        items = list(group.items)
        w, r = [], []
        self.limits = []
        for attr in group.attrs:
            r.append("  v.%s = l.Atributo(n, \"%s\");\n" % (member(attr.name), attr.name))
        for item in items:
            self.item(s, item, w, r)
        self.writers[s.cname] = w
        self.readers[s.cname] = r
        self.limiters[s.cname] = sorted(set(self.limits), key=self.limits.index)

    def item(self, s, item, w, r):
        if isinstance(item, tuple):     # xs:any of infModal: the modal groups
            for g in self.modals:
                self.item(s, g, w, r)
            return
        if isinstance(item, Choice):
            self.choice(s, item, w, r)
            return
        if isinstance(item, Group):
            self.group_item(s, item, w, r)
        else:
            self.leaf_item(s, item, w, r, leaf_occ(item))

    def field_rank(self, s, name):
        return s.fields[name][1]

    def group_item(self, s, g, w, r, indent="  "):
        saved = self.limits
        self.group_fn(g)
        self.limits = saved
        rank = self.field_rank(s, g.name)
        if rank == 2:
            self.limits.append(occurrence_cap(g))
            self.limits.append("  for (auto& item : v.%s) limitar_%s(item);\n" % (g.name, g.struct.cname))
        elif rank == 1:
            self.limits.append("  if (v.%s) limitar_%s(*v.%s);\n" % (g.name, g.struct.cname, g.name))
        else:
            self.limits.append("  limitar_%s(v.%s);\n" % (g.struct.cname, g.name))
        fn = "write_%s" % g.struct.cname
        attrs = g.attrs
        def emit(expr):
            if attrs:
                parts = ", ".join("{%s, %s.%s}" % (cstr(a.name), expr, a.name) for a in attrs)
                return "%sg.AbrirGrupo(%s, {%s});\n%s%s(g, %s);\n%sg.wGrupo(\"/%s\");\n" % (
                    indent, cstr(g.name), parts, indent, fn, expr, indent, g.name)
            return "%sg.wGrupo(\"%s\");\n%s%s(g, %s);\n%sg.wGrupo(\"/%s\");\n" % (
                indent, g.name, indent, fn, expr, indent, g.name)
        if rank == 2:
            w.append("%sfor (const auto& item : v.%s) {\n%s%s}\n" % (indent, g.name, emit("item").replace("\n" + indent, "\n" + indent + "  ").replace(indent + "g.", indent + "  g.", 1), indent))
            r.append("%sfor (TNo c : l.Filhos(n, \"%s\")) read_%s(l, c, v.%s.emplace_back());\n" % (indent, g.name, g.struct.cname, g.name))
        elif rank == 1:
            if g.lo == 0 or g.in_choice:
                w.append("%sif (v.%s) {\n%s%s}\n" % (indent, g.name, emit("(*v.%s)" % g.name).replace(indent, indent + "  "), indent))
            else:
                w.append("%s{\n%s  const %s& item = v.%s ? *v.%s : %s{};\n%s%s}\n" % (
                    indent, indent, g.struct.cname, g.name, g.name, g.struct.cname, emit("item").replace(indent, indent + "  "), indent))
            r.append("%sif (TNo c = l.Filho(n, \"%s\")) read_%s(l, c, v.%s.emplace());\n" % (indent, g.name, g.struct.cname, g.name))
        else:
            w.append(emit("v.%s" % g.name))
            r.append("%sif (TNo c = l.Filho(n, \"%s\")) read_%s(l, c, v.%s);\n" % (indent, g.name, g.struct.cname, g.name))

    def leaf_item(self, s, leaf, w, r, occ, indent="  "):
        rank = self.field_rank(s, leaf.name)
        decl = self.field_decl(s, leaf, occ)
        reader = {"text": "LerStr", "cnpj": "LerStr", "cpf": "LerStr", "int": "LerInt", "dec": "LerDec", "date": "LerData", "datetime": "LerDataHora",
                  "datetimeutc": "LerDataHoraFuso", "time": "LerHora", "enum": "LerStr"}[leaf.kind]
        if leaf.kind == "enum":
            if rank == 2:
                w.append("%sfor (const auto& item : v.%s) g.wCampo(%s, Codigo(item));\n" % (indent, leaf.name, decl))
                r.append("%sfor (TNo c : l.Filhos(n, \"%s\")) LerCodigo(l, c, v.%s.emplace_back());\n" % (indent, leaf.name, leaf.name))
            elif rank == 1:
                w.append("%sif (v.%s) g.wCampo(%s, Codigo(*v.%s));\n" % (indent, leaf.name, decl, leaf.name))
                if occ == 1:
                    w.append("%selse g.wCampo(%s, std::string_view{});\n" % (indent, decl))
                r.append("%sif (TNo c = l.Filho(n, \"%s\")) LerCodigo(l, c, v.%s.emplace());\n" % (indent, leaf.name, leaf.name))
                if occ == 1 and not leaf.in_choice:
                    r.append("%selse dfe::xml::CodigoAusente(\"%s\");\n" % (indent, leaf.name))
            else:
                w.append("%sg.wCampo(%s, Codigo(v.%s));\n" % (indent, decl, leaf.name))
                # Required by the schema (never inside a choice at rank 0): an
                # absent element is an error naming it, not the list's first value.
                r.append("%sif (TNo c = l.Filho(n, \"%s\")) LerCodigo(l, c, v.%s);\n%selse dfe::xml::CodigoAusente(\"%s\");\n" % (
                    indent, leaf.name, leaf.name, indent, leaf.name))
            return
        if rank == 2:
            self.limits.append(occurrence_cap(leaf))
        if leaf.kind in ("text", "cnpj", "cpf"):
            self.limits.append(("  for (auto& item : v.%s) Limitar(item, %s);\n" if rank == 2 else
                                "  Limitar(v.%s, %s);\n") % (leaf.name, decl))
        if rank == 2:
            w.append("%sfor (const auto& item : v.%s) g.wCampo(%s, item);\n" % (indent, leaf.name, decl))
            r.append("%sfor (TNo c : l.Filhos(n, \"%s\")) v.%s.push_back(l.%s(c));\n" % (indent, leaf.name, leaf.name, reader))
        else:
            w.append("%sg.wCampo(%s, v.%s);\n" % (indent, decl, leaf.name))
            r.append("%sv.%s = l.%s(n, \"%s\");\n" % (indent, leaf.name, reader, leaf.name))

    def present(self, s, item):
        if isinstance(item, Choice):
            return "(" + " || ".join(self.present(s, i) for b in item.branches for i in b) + ")"
        if isinstance(item, tuple):
            return "false"
        rank = self.field_rank(s, item.name)
        if rank == 2:
            return "!v.%s.empty()" % item.name
        if rank == 1:
            return "v.%s.has_value()" % item.name
        if isinstance(item, Group):
            return "true"
        if item.kind in ("text", "cnpj", "cpf"):
            return "!v.%s.empty()" % item.name
        if item.kind == "enum":
            return "true"
        return "v.%s != 0" % item.name

    def choice(self, s, ch, w, r):
        for i, branch in enumerate(ch.branches):
            cond = " || ".join(self.present(s, it) for it in branch) or "false"
            w.append("  %sif (%s) {\n" % ("" if i == 0 else "else ", cond))
            self.branch(s, branch, w, r)
            w.append("  }\n")
        if ch.lo > 0 and ch.branches:
            w.append("  else {\n")
            self.branch(s, ch.branches[0], w, [])
            w.append("  }\n")

    def branch(self, s, branch, w, r):
        sub_w = []
        for it in branch:
            if isinstance(it, Group):
                self.group_item(s, it, sub_w, r, "    ")
            elif isinstance(it, Choice):
                tmp = []
                self.choice(s, it, tmp, r)
                sub_w += ["  " + line for line in tmp]
            elif isinstance(it, Leaf):
                self.leaf_item(s, it, sub_w, r, leaf_occ(it), "    ")
        # Reading a branch's fields never depends on which branch was written.
        w += sub_w

    def source(self, ns, sub_ns, header, root_cname, label):
        out = [HEADER % label]
        out.append('#include "%s"\n\n#include "dfe/xml/gerador.hpp"\n#include "dfe/xml/leitor.hpp"\n#include "dfe/xml/limitar.hpp"\n\n' % header)
        out.append("namespace %s::%s {\n\nusing dfe::xml::Limitar;\nusing dfe::xml::TCampo;\nusing dfe::xml::TGerador;\n"
                   "using dfe::xml::TLeitor;\nusing dfe::xml::TNo;\nusing dfe::xml::TTipoCampo;\n\nnamespace {\n\n" % (ns, sub_ns))
        out.append("// clang-format off\n")
        out += self.decls
        out.append("// clang-format on\n\n")
        structs = {s.cname: s for s in self.model.structs.values()}
        for cname in self.order:
            out.append("void write_%s(TGerador& g, const %s& v);\n" % (cname, cname))
            out.append("void read_%s(const TLeitor& l, TNo n, %s& v);\n" % (cname, cname))
            out.append("void limitar_%s(%s& v);\n" % (cname, cname))
        out.append("\n")
        for cname in self.order:
            w = self.writers[cname]
            r = self.readers[cname]
            uses_v = any("v." in line for line in w)
            out.append("void write_%s(TGerador& g, const %s& %s) {\n" % (cname, cname, "v" if uses_v else "/*v*/"))
            if not w:
                out.append("  (void)g;\n")
            out += w
            out.append("}\n\n")
            uses_r = any("v." in line for line in r)
            out.append("void read_%s(const TLeitor& l, TNo n, %s& %s) {\n" % (cname, cname, "v" if uses_r else "/*v*/"))
            if not r:
                out.append("  (void)l;\n  (void)n;\n")
            out += r
            out.append("}\n\n")
            lim = self.limiters[cname]
            out.append("void limitar_%s(%s& %s) {\n" % (cname, cname, "v" if lim else "/*v*/"))
            out += lim
            out.append("}\n\n")
        out.append("} // namespace\n\n")
        out.append("void write(TGerador& g, const %s& v) { write_%s(g, v); }\n\n" % (root_cname, root_cname))
        out.append("void read(const TLeitor& l, TNo infDoc, %s& v) { read_%s(l, infDoc, v); }\n\n" % (root_cname, root_cname))
        out.append("void limitar(%s& v) { limitar_%s(v); }\n\n" % (root_cname, root_cname))
        out.append("} // namespace %s::%s\n" % (ns, sub_ns))
        del structs
        text = "".join(out)
        return re.sub(r"\bv\.(%s)\b" % "|".join(sorted(CPP_KEYWORDS)), r"v.\1_", text)


def occurrence_cap(item):
    """Limiter line keeping at most the schema's maxOccurs of a repeated element
    (a print lays out what the layout allows, not what a file piles up)."""
    if item.hi >= UNBOUNDED or item.hi <= 1:
        return ""
    return "  if (v.%s.size() > %d) v.%s.resize(%d);\n" % (item.name, item.hi, item.name, item.hi)


def leaf_occ(leaf):
    return 1 if leaf.lo >= 1 else 0


# --- Driver ------------------------------------------------------------------

def build_model(schemas_dir, documents, root_struct_name):
    model = Model(root_struct_name)
    model.struct("root", root_struct_name, "")
    built = []
    for layout, doc_name, schema_file, root_type, signed, modals in documents:
        schema = Schema(schemas_dir)
        schema.load(schema_file)
        for mfile, _ in modals:
            schema.load(mfile)
        builder = Builder(schema, model, "T" + doc_name)
        root_struct = model.struct("root", root_struct_name, "")
        signed_el = next(e for e in schema.complex[root_type].find(XS + "sequence") if e.get("name") == signed)
        root = Group(signed, 1, 1, documentation(signed_el), root_struct)
        root.items, root.attrs = builder.content(signed_el.find(XS + "complexType"), "", root_struct)
        root.attrs = []     # versao and Id are the writer's
        modal_groups = []
        for mfile, mname in modals:
            el = schema.elements[mname]
            g = builder.element(el, "modal", model.struct("anon:modal", "TInfModal", ""), True)
            g.lo = 0
            modal_groups.append(g)
        built.append((layout, doc_name, root, modal_groups))
    for _, _, root, modal_groups in built:
        attach_modals(root, modal_groups, model)
        merge(root, model, [])
    return model, built


def attach_modals(group, modal_groups, model):
    """Points the xs:any of infModal at the modal groups of the document."""
    for item in group.items:
        if isinstance(item, tuple):
            group.modal_groups = modal_groups
        if isinstance(item, Group):
            attach_modals(item, modal_groups, model)
        if isinstance(item, Choice):
            for b in item.branches:
                for it in b:
                    if isinstance(it, Group):
                        attach_modals(it, modal_groups, model)
    if hasattr(group, "modal_groups"):
        group.items = [i for i in group.items if not isinstance(i, tuple)] + list(group.modal_groups)
        for g in group.modal_groups:
            g.in_choice = True


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


GENERATED_DOTFILES = {".clang-format": "DisableFormat: true\nSortIncludes: Never\n", ".clang-tidy": "Checks: '-*'\n"}


def layout_text(layout):
    """"v400" -> "4.00"."""
    return "%s.%s" % (layout[1], layout[2:])


def generate(schemas_dir, out_root):
    jobs = [
        ("cte", "dfe::cte", "CT-e", overlay.CTE_DOCUMENTS, "TCTe", "dfe/cte/model/cte_tipos.hpp",
         (["TInfCte infCte;"], ["TInfCTeSupl infCTeSupl;", "TProcCTe procCTe;", "dfe::xml::TSignature signature;"])),
        ("mdfe", "dfe::mdfe", "MDF-e", overlay.MDFE_DOCUMENTS, "TMDFe", "dfe/mdfe/model/mdfe_tipos.hpp",
         (["TInfMDFe infMDFe;"], ["TInfMDFeSupl infMDFeSupl;", "TProcMDFe procMDFe;", "dfe::xml::TSignature signature;"])),
    ]
    for folder, ns, kind, documents, root_name, hand_header, extras in jobs:
        model, built = build_model(schemas_dir, documents, root_name)
        layouts = sorted({b[0] for b in built})
        model_label = "%s %s" % (kind, " and ".join(layout_text(x) for x in layouts))
        gen_dir = os.path.join(out_root, "src", "dfe", folder, "model", "generated")
        em = Emitter(model, ns, model_label)
        header = "dfe/%s/model/generated/%s_model.hpp" % (folder, folder)
        write_file(os.path.join(gen_dir, "%s_model.hpp" % folder), em.model_header(hand_header, extras))
        write_file(os.path.join(gen_dir, "%s_model.cpp" % folder), em.model_source(header))
        for layout in layouts:
            label = "%s %s" % (kind, layout_text(layout))
            layout_header = header.replace("_model.hpp", "_%s.hpp" % layout)
            decls = [HEADER % label, "#pragma once\n\n#include \"%s\"\n\n" % header,
                     "namespace dfe::xml {\nclass TGerador;\nclass TLeitor;\nstruct TNo;\n} // namespace dfe::xml\n\n"]
            for doc_layout, doc_name, root, modal_groups in built:
                if doc_layout != layout:
                    continue
                sub = "%s_%s" % (layout, doc_name.lower())
                de = DocEmitter(model, root, modal_groups).run()
                write_file(os.path.join(gen_dir, "%s_%s.cpp" % (doc_name.lower(), layout)),
                           de.source(ns, sub, layout_header, root_name, label))
                decls.append("namespace %s::%s {\n" % (ns, sub))
                decls.append("// Writes the children of %s (layout %s, document %s) in schema order.\n" % (
                    root.name, layout_text(layout), doc_name))
                decls.append("void write(dfe::xml::TGerador& g, const %s& v);\n" % root_name)
                decls.append("// Fills `v` from the children of the %s element `infDoc`.\n" % root.name)
                decls.append("void read(const dfe::xml::TLeitor& l, dfe::xml::TNo infDoc, %s& v);\n" % root_name)
                decls.append("// Cuts every text of `v` to its schema's maximum length (printing).\n")
                decls.append("void limitar(%s& v);\n" % root_name)
                decls.append("} // namespace %s::%s\n\n" % (ns, sub))
            write_file(os.path.join(gen_dir, "%s_%s.hpp" % (folder, layout)), "".join(decls))
        for name, text in GENERATED_DOTFILES.items():
            write_file(os.path.join(gen_dir, name), text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: xsd2cpp.py <schemas folder> <source root>")
    generate(sys.argv[1], sys.argv[2])
