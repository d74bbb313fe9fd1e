/*
 * Converts each enumeration value shared by the engines and document models to its layout code and
 * back, using one constant table of value/code pairs per enumeration. Both directions read the
 * same table: Codigo finds the pair holding the value and returns its code, and DeCodigo finds the
 * pair holding the code and writes its value. Adding a value therefore means adding one pair, and
 * both conversions follow.
 */
#include "dfe/tipos.hpp"

#include <utility>

namespace dfe {
namespace {

// clang-format off
constexpr std::pair<TTipoEmissao, std::string_view> k_tipo_emissao[] = {
  {TTipoEmissao::teNormal,       "1"},
  {TTipoEmissao::teContingencia, "2"},
  {TTipoEmissao::teSCAN,         "3"},
  {TTipoEmissao::teDPEC,         "4"},
  {TTipoEmissao::teFSDA,         "5"},
  {TTipoEmissao::teSVCAN,        "6"},
  {TTipoEmissao::teSVCRS,        "7"},
  {TTipoEmissao::teSVCSP,        "8"},
  {TTipoEmissao::teOffLine,      "9"},
};
constexpr std::pair<TTipoAmbiente, std::string_view> k_tipo_ambiente[] = {
  {TTipoAmbiente::taProducao,    "1"},
  {TTipoAmbiente::taHomologacao, "2"},
};
// Table order does not have to follow the code order ("64" comes after "67"), because lookups
// compare values and codes, not positions.
constexpr std::pair<TModeloCTe, std::string_view> k_modelo_cte[] = {
  {TModeloCTe::moCTe,   "57"},
  {TModeloCTe::moCTeOS, "67"},
  {TModeloCTe::moGTVe,  "64"},
};
constexpr std::pair<TVersaoCTe, std::string_view> k_versao_cte[] = {
  {TVersaoCTe::ve200, "2.00"},
  {TVersaoCTe::ve300, "3.00"},
  {TVersaoCTe::ve400, "4.00"},
};
constexpr std::pair<TVersaoMDFe, std::string_view> k_versao_mdfe[] = {
  {TVersaoMDFe::ve100, "1.00"},
  {TVersaoMDFe::ve300, "3.00"},
};
constexpr std::pair<TModeloNFe, std::string_view> k_modelo_nfe[] = {
  {TModeloNFe::moNFe,  "55"},
  {TModeloNFe::moNFCe, "65"},
};
constexpr std::pair<TVersaoNFe, std::string_view> k_versao_nfe[] = {
  {TVersaoNFe::ve200, "2.00"},
  {TVersaoNFe::ve300, "3.00"},
  {TVersaoNFe::ve310, "3.10"},
  {TVersaoNFe::ve400, "4.00"},
};
// clang-format on

template <class E, std::size_t N>
std::string_view codigo_de(const std::pair<E, std::string_view> (&table)[N], E v) {
  // Linear scan where the first matching pair wins. For example, TVersaoNFe::ve310 yields "3.10".
  for (const auto& [value, code] : table)
    if (value == v)
      return code;
  // A value missing from the table, such as an integer cast outside the enumeration, yields an
  // empty view.
  return {};
}

// The reverse lookup compares the whole code text, so "3.1" does not find ve310 and "01" does not
// find teNormal.
template <class E, std::size_t N>
bool valor_de(const std::pair<E, std::string_view> (&table)[N], std::string_view code, E& out) {
  for (const auto& [value, c] : table)
    if (c == code) {
      // `out` is written only on a match, so a failed lookup leaves the caller's previous value
      // untouched.
      out = value;
      return true;
    }
  return false;
}

} // namespace

// Example: Codigo(TTipoEmissao::teSVCSP) returns "8", and Codigo(TModeloCTe::moGTVe) returns "64".
std::string_view Codigo(TTipoEmissao v) {
  return codigo_de(k_tipo_emissao, v);
}
std::string_view Codigo(TTipoAmbiente v) {
  return codigo_de(k_tipo_ambiente, v);
}
std::string_view Codigo(TModeloCTe v) {
  return codigo_de(k_modelo_cte, v);
}
std::string_view Codigo(TVersaoCTe v) {
  return codigo_de(k_versao_cte, v);
}
std::string_view Codigo(TVersaoMDFe v) {
  return codigo_de(k_versao_mdfe, v);
}
std::string_view Codigo(TModeloNFe v) {
  return codigo_de(k_modelo_nfe, v);
}
std::string_view Codigo(TVersaoNFe v) {
  return codigo_de(k_versao_nfe, v);
}

// Example: DeCodigo("64", m) sets m to TModeloCTe::moGTVe and returns true, while DeCodigo("58",
// m) returns false and leaves m unchanged.
bool DeCodigo(std::string_view c, TTipoEmissao& out) {
  return valor_de(k_tipo_emissao, c, out);
}
bool DeCodigo(std::string_view c, TTipoAmbiente& out) {
  return valor_de(k_tipo_ambiente, c, out);
}
bool DeCodigo(std::string_view c, TModeloCTe& out) {
  return valor_de(k_modelo_cte, c, out);
}
bool DeCodigo(std::string_view c, TVersaoCTe& out) {
  return valor_de(k_versao_cte, c, out);
}
bool DeCodigo(std::string_view c, TVersaoMDFe& out) {
  return valor_de(k_versao_mdfe, c, out);
}
bool DeCodigo(std::string_view c, TModeloNFe& out) {
  return valor_de(k_modelo_nfe, c, out);
}
bool DeCodigo(std::string_view c, TVersaoNFe& out) {
  return valor_de(k_versao_nfe, c, out);
}

} // namespace dfe
