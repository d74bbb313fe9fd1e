"""Overlay tables for xsd2cpp: what the published schemas do not say.

Each entry is small and names the layout element or schema type it changes.
"""

# Enumerations shared with the engines' configuration (src/dfe/tipos.hpp):
# schema simple type or element name -> C++ type. Their conversions are
# dfe::Codigo / dfe::DeCodigo.
EXTERNAL_ENUMS = {
    "tpEmis": "dfe::TTipoEmissao",
    "tpAmb": "dfe::TTipoAmbiente",
    "TAmb": "dfe::TTipoAmbiente",
    "TModCT": "dfe::TModeloCTe",
    "TModCTOS": "dfe::TModeloCTe",
    "TModGTVe": "dfe::TModeloCTe",
}

# ide/tpCTe of every document kind (4: GTV-e; 5 and 6: CT-e Simplificado and
# its substitute).
TIPO_CTE = [("tcNormal", "0"), ("tcComplemento", "1"), ("tcAnulacao", "2"), ("tcSubstituto", "3"), ("tcGTVe", "4"),
            ("tcSimplificado", "5"), ("tcSubstSimplificado", "6")]

# ide/modal of the CT-e documents.
MODAL_CTE = [("mdRodoviario", "01"), ("mdAereo", "02"), ("mdAquaviario", "03"), ("mdFerroviario", "04"),
             ("mdDutoviario", "05"), ("mdMultimodal", "06")]

# Enumerations of the layout with names of our own: schema simple type (or
# "element:<name>" for an anonymous type) -> (C++ name, [(value, code), ...]).
NAMED_ENUMS = {
    "TFinCTe": ("TTipoCTe", TIPO_CTE),
    "TFinCTeOS": ("TTipoCTe", TIPO_CTE),
    "TFinGTVe": ("TTipoCTe", TIPO_CTE),
    "TFinCTeSimp": ("TTipoCTe", TIPO_CTE),
    "TModTransp": ("TModalCTe", MODAL_CTE),
    "TModTranspOS": ("TModalCTe", MODAL_CTE),
    "TModTranspGTVe": ("TModalCTe", MODAL_CTE),
    "TModTranspSimp": ("TModalCTe", MODAL_CTE),
    "element:tpServ": ("TTipoServico", None),
    "element:toma": ("TTomador", None),
    "element:tpImp": ("TTipoImpressao", None),
    "element:procEmi": ("TProcessoEmissao", None),
    "TProcEmi": ("TProcessoEmissao", None),
    "element:modal": ("TModalMDFe", [("moRodoviario", "1"), ("moAereo", "2"), ("moAquaviario", "3"), ("moFerroviario", "4")]),
    "element:tpEmit": ("TTipoEmitente", None),
    "element:tpTransp": ("TTipoTransportador", None),
}

# Elements with a single code in some document that still take the named
# enumeration the other documents give them (GTV-e: tpServ 9).
SINGLE_CODE_ENUMS = {"tpServ"}

# Names the hand-written code of the same namespace already uses (the GTV
# event's detail): a group of the layout with one of them is named after its
# parent instead (TDetGTVInfEspecie).
RESERVED_NAMES = {"TInfEspecie", "TDetEvento", "TInfEvento", "TEventoCTe", "TRetEventoCTe", "TInfCte",
                  "TInfCTeSupl", "TProcCTe", "TParteGTV"}

# Simple types kept as text whatever their facets say.
TEXT_TYPES = {"TUf", "TUF_sem_EX", "TUf_sem_EX", "TCnpj", "TCnpjOpc", "TCnpjVar", "TCpf", "TCpfVar", "TFone",
              "TIe", "TIeDest", "TChNFe", "TProt", "TRec", "TPlaca", "TVerAplic", "TEmail", "TRNTRC", "TCIOT",
              "TContainer", "TCListServ", "TIdLote", "TLatitude", "TLongitude", "TIPv4", "TDocAssoc",
              "TModDoc", "TModNF", "TCOrgaoIBGE", "TtipoUnidTransp", "TtipoUnidCarga", "TMed", "Tano",
              "TModCT_Carga_OS", "TModGTVe", "TVerCTe", "TVerMDe", "TVerModalMDFe", "TModMD", "TStat"}

# Simple types written as integers (decimal, zero-padded to the given width).
INT_TYPES = {"TCodUfIBGE": 2, "TCodMunIBGE": 7, "TCfop": 4, "TNF": 1, "TSerie": 1}

# Documents: (layout, root name, schema file, complex type of the root, signed
# element, the elements the `xs:any` of infModal stands for, as (schema file,
# element)). Every document of a model is merged into the same structs; the
# write/read functions are per layout and document (`v300_cte`, `v400_gtve`).
CTE_MODALS_400 = [
    ("CTe/cteModalRodoviario_v4.00.xsd", "rodo"),
    ("CTe/cteModalAereo_v4.00.xsd", "aereo"),
    ("CTe/cteModalAquaviario_v4.00.xsd", "aquav"),
    ("CTe/cteModalFerroviario_v4.00.xsd", "ferrov"),
    ("CTe/cteModalDutoviario_v4.00.xsd", "duto"),
    ("CTe/cteMultiModal_v4.00.xsd", "multimodal"),
]
CTE_DOCUMENTS = [
    ("v300", "CTe", "CTe/cte_v3.00.xsd", "TCTe", "infCte", [
        ("CTe/cteModalRodoviario_v3.00.xsd", "rodo"),
        ("CTe/cteModalAereo_v3.00.xsd", "aereo"),
        ("CTe/cteModalAquaviario_v3.00.xsd", "aquav"),
        ("CTe/cteModalFerroviario_v3.00.xsd", "ferrov"),
        ("CTe/cteModalDutoviario_v3.00.xsd", "duto"),
        ("CTe/cteMultiModal_v3.00.xsd", "multimodal"),
    ]),
    ("v300", "CTeOS", "CTe/cteOS_v3.00.xsd", "TCTeOS", "infCte", [
        ("CTe/cteModalRodoviarioOS_v3.00.xsd", "rodoOS"),
    ]),
    ("v400", "CTe", "CTe/cte_v4.00.xsd", "TCTe", "infCte", CTE_MODALS_400),
    ("v400", "CTeOS", "CTe/cteOS_v4.00.xsd", "TCTeOS", "infCte", [
        ("CTe/cteModalRodoviarioOS_v4.00.xsd", "rodoOS"),
    ]),
    ("v400", "GTVe", "CTe/GTVe_v4.00.xsd", "TGTVe", "infCte", []),
    ("v400", "CTeSimp", "CTe/cteSimp_v4.00.xsd", "TCTeSimp", "infCte", CTE_MODALS_400[:3]),
]
MDFE_DOCUMENTS = [
    ("v300", "MDFe", "MDFe/mdfe_v3.00.xsd", "TMDFe", "infMDFe", [
        ("MDFe/mdfeModalRodoviario_v3.00.xsd", "rodo"),
        ("MDFe/mdfeModalAereo_v3.00.xsd", "aereo"),
        ("MDFe/mdfeModalAquaviario_v3.00.xsd", "aquav"),
        ("MDFe/mdfeModalFerroviario_v3.00.xsd", "ferrov"),
    ]),
]

# Children of the root that the hand-written writer and reader handle
# (supplementary QR group, signature).
HAND_WRITTEN = {"infCTeSupl", "infMDFeSupl", "Signature"}

# Named complex types of different documents held by one model struct (the
# CT-e OS variant is a subset of the CT-e one).
TYPE_ALIASES = {"TImpOS": "TImp", "TProtCTeOS": "TProtCTe"}
