#pragma once
// Enumerations shared by the engines' configuration and the document models,
// with their layout codes.

#include <string_view>

namespace dfe {

// Emission form; codes "1".."9" in enumeration order.
enum class TTipoEmissao {
  teNormal,
  teContingencia,
  teSCAN,
  teDPEC,
  teFSDA,
  teSVCAN,
  teSVCRS,
  teSVCSP,
  teOffLine
};

// Environment; codes "1" (production) and "2" (homologation).
enum class TTipoAmbiente { taProducao, taHomologacao };

// CT-e models; codes 57, 67, 64.
enum class TModeloCTe { moCTe, moCTeOS, moGTVe };
// Layout versions 2.00 / 3.00 / 4.00.
enum class TVersaoCTe { ve200, ve300, ve400 };
// Layout versions 1.00 / 3.00.
enum class TVersaoMDFe { ve100, ve300 };
// NF-e models; codes 55 and 65.
enum class TModeloNFe { moNFe, moNFCe };
// Layout versions 2.00 / 3.00 / 3.10 / 4.00.
enum class TVersaoNFe { ve200, ve300, ve310, ve400 };

// The layout code of each value ("1", "57", "3.00", ...).
std::string_view Codigo(TTipoEmissao v);
std::string_view Codigo(TTipoAmbiente v);
std::string_view Codigo(TModeloCTe v);
std::string_view Codigo(TVersaoCTe v);
std::string_view Codigo(TVersaoMDFe v);
std::string_view Codigo(TModeloNFe v);
std::string_view Codigo(TVersaoNFe v);

// The value whose layout code is `codigo` (exact match). False, and `out`
// unchanged, when no value has that code.
bool DeCodigo(std::string_view codigo, TTipoEmissao& out);
bool DeCodigo(std::string_view codigo, TTipoAmbiente& out);
bool DeCodigo(std::string_view codigo, TModeloCTe& out);
bool DeCodigo(std::string_view codigo, TVersaoCTe& out);
bool DeCodigo(std::string_view codigo, TVersaoMDFe& out);
bool DeCodigo(std::string_view codigo, TModeloNFe& out);
bool DeCodigo(std::string_view codigo, TVersaoNFe& out);

} // namespace dfe
