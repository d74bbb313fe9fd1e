#include "dfe/xml/signer.hpp"

#include "dfe/xml/interpretar.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/xml/libxml_init.hpp"
#include "dfe/xml/schema_cache.hpp"
#include "dfe/xml/signer_messages.hpp"
#include "dfe/xml/xml_ptr.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/printf.h>
#include <libxml/c14n.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace dfe::xml {
namespace {

using crypto::TSSLDgst;

constexpr const char* k_ns_dsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* k_c14n_10 = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* k_enveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* k_declaracao_utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct PerfilAssinatura {
  TSSLDgst dgst;
  const char* signature_method;
  const char* digest_method;
};
// clang-format off
constexpr PerfilAssinatura k_perfis[] = {
  {TSSLDgst::dgstSHA1,   "http://www.w3.org/2000/09/xmldsig#rsa-sha1",          "http://www.w3.org/2000/09/xmldsig#sha1"},
  {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",   "http://www.w3.org/2001/04/xmlenc#sha256"},
  {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",   "http://www.w3.org/2001/04/xmlenc#sha512"},
};
// clang-format on

// RSA-SHA1 for SHA-1 and every digest other than SHA-256 and SHA-512.
const PerfilAssinatura& perfil(TSSLDgst dgst) {
  for (const auto& p : k_perfis)
    if (p.dgst == dgst) return p;
  return k_perfis[0];
}

[[noreturn]] void erro(std::string_view text) { throw EDFeException(std::string(text)); }

const char* texto(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* bx(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Local name equality, any prefix in `name` ignored.
bool mesmo_nome(const xmlNode* node, std::string_view name) {
  if (node->type != XML_ELEMENT_NODE) return false;
  if (auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name == texto(node->name);
}

bool e_assinatura(const xmlNode* node) {
  return node && node->type == XML_ELEMENT_NODE && std::strcmp(texto(node->name), "Signature") == 0 && node->ns &&
         std::strcmp(texto(node->ns->href), k_ns_dsig) == 0;
}

// `root` itself or its first descendant (document order) named `name`.
xmlNode* localizar(xmlNode* root, std::string_view name) {
  if (!root) return nullptr;
  if (mesmo_nome(root, name)) return root;
  for (xmlNode* child = root->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlNode* found = localizar(child, name)) return found;
  }
  return nullptr;
}

// The signature among the siblings that follow `ref` (scanning the parent's
// children from the last one back to `ref`, then forward from it), else the
// root's last child when it is a signature.
xmlNode* localizar_assinatura(xmlNode* root, xmlNode* ref) {
  if (ref && ref->parent) {
    for (xmlNode* n = ref->parent->last; n && n != ref; n = n->prev)
      if (e_assinatura(n)) return n;
    for (xmlNode* n = ref->next; n; n = n->next)
      if (e_assinatura(n)) return n;
  }
  return e_assinatura(root->last) ? root->last : nullptr;
}

xmlNode* filho_dsig(xmlNode* parent, const char* name) {
  if (!parent) return nullptr;
  for (xmlNode* n = parent->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && std::strcmp(texto(n->name), name) == 0 && n->ns &&
        std::strcmp(texto(n->ns->href), k_ns_dsig) == 0)
      return n;
  return nullptr;
}

xmlNode* descendente_dsig(xmlNode* root, const char* name) {
  if (!root) return nullptr;
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(texto(n->name), name) == 0 && n->ns && std::strcmp(texto(n->ns->href), k_ns_dsig) == 0) return n;
    if (xmlNode* found = descendente_dsig(n, name)) return found;
  }
  return nullptr;
}

std::string conteudo(const xmlNode* node) {
  XmlCharPtr value{xmlNodeGetContent(node)};
  return value ? std::string(texto(value.get())) : std::string{};
}

std::string atributo(const xmlNode* node, const char* name) {
  XmlCharPtr value{xmlGetProp(node, bx(name))};
  return value ? std::string(texto(value.get())) : std::string{};
}

// The subtree that canonicalisation shows: `root` and what lies inside it,
// less an enveloped signature.
struct Subarvore {
  xmlNode* root;
  xmlNode* excluida;
};

int visivel(void* user_data, xmlNodePtr node, xmlNodePtr parent) {
  const auto* sub = static_cast<const Subarvore*>(user_data);
  // Namespace nodes are xmlNs records; their element is `parent`.
  xmlNode* n = (node == nullptr || node->type == XML_NAMESPACE_DECL) ? parent : node;
  bool dentro = sub->root == nullptr;
  for (; n; n = n->parent) {
    if (n == sub->excluida) return 0;
    if (n == sub->root) {
      dentro = true;
      break;
    }
  }
  return dentro ? 1 : 0;
}

// Canonical XML 1.0 without comments of `root`'s subtree inside `doc`
// (in place, so every namespace in scope is rendered as a verifier sees it),
// or of the whole document when `root` is null.
std::string c14n(xmlDoc* doc, xmlNode* root, xmlNode* excluida = nullptr) {
  Subarvore sub{root, excluida};
  XmlOutputBufferPtr buf{xmlAllocOutputBuffer(nullptr)};
  if (!buf) erro(msg::k_erro_selecionar);
  int rc = xmlC14NExecute(doc, root || excluida ? visivel : nullptr, &sub, XML_C14N_1_0, nullptr, 0, buf.get());
  if (rc < 0) erro(msg::k_erro_c14n);
  return std::string(texto(xmlOutputBufferGetContent(buf.get())), xmlOutputBufferGetSize(buf.get()));
}

void sem_mensagens(void*, xmlErrorPtr) {}

XmlDocPtr interpretar(std::string_view text) {
  InitializeLibrary();
  // libxml2 keeps its error handler per thread; ours report through results.
  thread_local bool silenciado = false;
  if (!silenciado) {
    xmlSetStructuredErrorFunc(nullptr, sem_mensagens);
    silenciado = true;
  }
  // Short texts are kept inside their nodes (one allocation less each).
  return InterpretarSemDTD(text, XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
}

// The reference identifier: after "<" + doc_element, the text between the
// quotes that follow the first `id_attr` + "=".
std::string identificador(std::string_view xml, std::string_view doc_element, std::string_view id_attr) {
  size_t start = xml.find("<" + std::string(doc_element));
  if (start == std::string_view::npos) start = 0;
  size_t id = xml.find(std::string(id_attr) + "=", start);
  if (id == std::string_view::npos) return {};
  size_t open = xml.find('"', id);
  if (open == std::string_view::npos) erro(msg::k_uri_aspas_inicial);
  size_t close = xml.find('"', open + 1);
  if (close == std::string_view::npos) erro(msg::k_uri_aspas_final);
  return std::string(xml.substr(open + 1, close - open - 1));
}

xmlNode* novo_filho(xmlNode* parent, xmlNs* ns, const char* name, const char* algorithm = nullptr) {
  xmlNode* node = xmlNewChild(parent, ns, bx(name), nullptr);
  if (!node) erro(msg::k_erro_selecionar);
  if (algorithm) xmlNewProp(node, bx("Algorithm"), bx(algorithm));
  return node;
}

// The Signature element, with empty DigestValue, SignatureValue and X509Certificate.
XmlNodePtr nova_assinatura(const std::string& uri, const PerfilAssinatura& p) {
  XmlNodePtr signature{xmlNewNode(nullptr, bx("Signature"))};
  if (!signature) erro(msg::k_erro_selecionar);
  xmlNs* ns = xmlNewNs(signature.get(), bx(k_ns_dsig), nullptr);
  xmlSetNs(signature.get(), ns);
  xmlNode* signed_info = novo_filho(signature.get(), ns, "SignedInfo");
  novo_filho(signed_info, ns, "CanonicalizationMethod", k_c14n_10);
  novo_filho(signed_info, ns, "SignatureMethod", p.signature_method);
  xmlNode* reference = novo_filho(signed_info, ns, "Reference");
  xmlNewProp(reference, bx("URI"), bx(uri.c_str()));
  xmlNode* transforms = novo_filho(reference, ns, "Transforms");
  novo_filho(transforms, ns, "Transform", k_enveloped);
  novo_filho(transforms, ns, "Transform", k_c14n_10);
  novo_filho(reference, ns, "DigestMethod", p.digest_method);
  novo_filho(reference, ns, "DigestValue");
  novo_filho(signature.get(), ns, "SignatureValue");
  xmlNode* key_info = novo_filho(signature.get(), ns, "KeyInfo");
  xmlNode* x509_data = novo_filho(key_info, ns, "X509Data");
  novo_filho(x509_data, ns, "X509Certificate");
  return signature;
}

bool quebra(char c) { return c == '\n' || c == '\r'; }
bool e_branco(char c) { return c == ' ' || c == '\t' || quebra(c); }

// Line breaks in text nodes made only of blanks stand between elements: they
// are dropped from the tree before signing, so the text written without them
// is the text that was signed. Line breaks inside values are kept.
void remover_quebras_entre_elementos(xmlNode* node) {
  for (xmlNode* n = node->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      remover_quebras_entre_elementos(n);
    } else if (n->type == XML_TEXT_NODE && n->content && e_branco(static_cast<char>(n->content[0]))) {
      // (A value that starts with a visible character is not looked through.)
      std::string_view value = texto(n->content);
      if (value.find_first_of("\r\n") == std::string_view::npos ||
          value.find_first_not_of(" \t\r\n") != std::string_view::npos)
        continue;
      std::string kept;
      kept.reserve(value.size());
      for (char c : value)
        if (!quebra(c)) kept += c;
      xmlNodeSetContent(n, bx(kept.c_str()));
    }
  }
}

// Whether `node` or an element above it carries an attribute of the xml
// namespace (xml:lang, xml:space...), which canonical XML 1.0 carries into a
// subset below it.
bool herda_atributos_xml(const xmlNode* node) {
  for (; node && node->type == XML_ELEMENT_NODE; node = node->parent)
    for (const xmlAttr* a = node->properties; a; a = a->next)
      if (a->ns && a->ns->href && std::strcmp(texto(a->ns->href), texto(XML_XML_NAMESPACE)) == 0) return true;
  return false;
}

// Canonical form of `signature`'s SignedInfo as it reads once `signature`
// (not linked) is a child of `target`: what it renders from there is every
// prefixed namespace in scope at `target` (its own default namespace replaces
// the document's). Canonicalising in place walks the whole document, so it is
// done on a document made of one element declaring those namespaces with the
// signature under it; the signature is left unlinked again. Not for a
// `target` that inherits xml:* attributes (see herda_atributos_xml).
std::string c14n_signed_info_avulso(xmlDoc* doc, xmlNode* target, xmlNode* signature, xmlNode* signed_info) {
  XmlDocPtr avulso{xmlNewDoc(bx("1.0"))};
  if (!avulso) erro(msg::k_erro_selecionar);
  xmlNode* raiz = xmlNewDocNode(avulso.get(), nullptr, bx("r"), nullptr);
  if (!raiz) erro(msg::k_erro_selecionar);
  xmlDocSetRootElement(avulso.get(), raiz);
  if (xmlNs** em_escopo = xmlGetNsList(doc, target)) {
    for (xmlNs** ns = em_escopo; *ns; ++ns)
      if ((*ns)->prefix) xmlNewNs(raiz, (*ns)->href, (*ns)->prefix);
    xmlFree(em_escopo);
  }
  if (!xmlAddChild(raiz, signature)) erro(msg::k_erro_selecionar);
  std::string canonical;
  try {
    canonical = c14n(avulso.get(), signed_info);
  } catch (...) {
    xmlUnlinkNode(signature);
    throw;
  }
  xmlUnlinkNode(signature);
  return canonical;
}

std::string serializar(xmlDoc* doc) {
  XmlBufferPtr buffer{xmlBufferCreate()};
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_EMPTY);
  if (!save) erro(msg::k_erro_selecionar);
  xmlSaveDoc(save, doc);
  xmlSaveClose(save);
  std::string_view text(texto(xmlBufferContent(buffer.get())), static_cast<size_t>(xmlBufferLength(buffer.get())));
  // What is left between elements: the break after the declaration and the
  // final one. The text is copied once, without them.
  std::string_view declaracao;
  if (text.starts_with("<?xml")) {
    size_t end = text.find("?>");
    if (end != std::string_view::npos) {
      declaracao = text.substr(0, end + 2);
      text.remove_prefix(end + 2);
      while (!text.empty() && quebra(text.front())) text.remove_prefix(1);
    }
  }
  while (!text.empty() && quebra(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(declaracao.size() + text.size());
  out.append(declaracao).append(text);
  return out;
}

std::string remover_declaracao(std::string_view xml) {
  std::string_view rest = util::trim_view(xml);
  if (rest.rfind("<?xml", 0) == 0) {
    size_t end = rest.find("?>");
    if (end != std::string_view::npos) rest.remove_prefix(end + 2);
  }
  return std::string(rest);
}

void definir_texto(xmlNode* node, const std::string& value) { xmlNodeSetContent(node, bx(value.c_str())); }

} // namespace

bool DeclaraUTF8(std::string_view xml) {
  std::string head = util::fold_case(xml.substr(0, 50));
  size_t encoding = head.find("encoding");
  return encoding != std::string::npos && head.find("utf-8", encoding) != std::string::npos;
}

// --- TDFeSSLXmlSignClass: the signer of kind xsNone --------------------------

std::string TDFeSSLXmlSignClass::Assinar(std::string_view, std::string_view, std::string_view, ISignerCrypto&,
                                         crypto::TSSLDgst, std::string_view) {
  throw EDFeException(fmt::sprintf(std::string(msg::k_assinar_nao_implementado), std::string(NomeClasse())));
}

TResultadoValidacao TDFeSSLXmlSignClass::Validar(std::string_view, const std::string&) {
  throw EDFeException(fmt::sprintf(std::string(msg::k_nao_suportado), "Validar", std::string(NomeClasse())));
}

TResultadoValidacao TDFeSSLXmlSignClass::ValidarAssinatura(std::string_view, std::string_view, ISignerCrypto&) {
  throw EDFeException(fmt::sprintf(std::string(msg::k_nao_suportado), "ValidarAssinatura", std::string(NomeClasse())));
}

// --- TDFeSSLXmlSignLibXml2 ---------------------------------------------------

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2() { InitializeLibrary(); }

std::string TDFeSSLXmlSignLibXml2::Assinar(std::string_view xml, std::string_view doc_element,
                                           std::string_view inf_element, ISignerCrypto& crypto,
                                           crypto::TSSLDgst dgst, std::string_view id_attr) {
  // Parse as UTF-8, whatever the declaration said.
  const bool utf8 = DeclaraUTF8(xml);
  std::string text = utf8 ? std::string(xml) : k_declaracao_utf8 + remover_declaracao(xml);
  const std::string id = identificador(text, doc_element, id_attr);
  XmlDocPtr doc = interpretar(text);
  if (!doc) erro(msg::k_falha_interpretar);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) erro(msg::k_no_raiz);
  remover_quebras_entre_elementos(root);

  // Re-signing replaces the old signature.
  xmlNode* ref = localizar(root, inf_element);
  if (!ref) erro(msg::k_no_assinatura);
  if (xmlNode* old = localizar_assinatura(root, ref)) {
    xmlUnlinkNode(old);
    xmlFreeNode(old);
  }

  const std::string canonical = c14n(doc.get(), id.empty() ? nullptr : ref);
  const PerfilAssinatura& p = perfil(dgst);
  XmlNodePtr signature = nova_assinatura(id.empty() ? std::string{} : "#" + id, p);
  xmlNode* target = localizar(root, doc_element);
  if (!target) erro(msg::k_nenhum_elemento);
  xmlNode* placed = signature.get();

  xmlNode* digest_value = descendente_dsig(placed, "DigestValue");
  if (!digest_value) erro(msg::k_node_digest_value);
  definir_texto(digest_value, util::base64_encode(crypto.Digest(canonical, dgst)));

  xmlNode* signed_info = filho_dsig(placed, "SignedInfo");
  if (!signed_info) erro(msg::k_node_signed_info);
  std::string signed_text;
  if (herda_atributos_xml(target)) {
    if (!xmlAddChild(target, placed)) erro(msg::k_erro_selecionar);
    signature.release();
    signed_text = c14n(doc.get(), signed_info);
  } else {
    signed_text = c14n_signed_info_avulso(doc.get(), target, placed, signed_info);
    if (!xmlAddChild(target, placed)) erro(msg::k_erro_selecionar);
    signature.release();
  }
  xmlNode* signature_value = filho_dsig(placed, "SignatureValue");
  if (!signature_value) erro(msg::k_node_signature_value);
  definir_texto(signature_value, util::base64_encode(crypto.Sign(signed_text, dgst)));

  xmlNode* x509 = descendente_dsig(placed, "X509Certificate");
  if (!x509) erro(msg::k_node_x509);
  definir_texto(x509, crypto.CertificadoBase64());

  std::string out = serializar(doc.get());
  return utf8 ? out : remover_declaracao(out);
}

TResultadoValidacao TDFeSSLXmlSignLibXml2::ValidarAssinatura(std::string_view xml, std::string_view inf_element,
                                                             ISignerCrypto& crypto) {
  auto falha = [](std::string_view text) { return TResultadoValidacao{false, std::string(text)}; };
  XmlDocPtr doc = interpretar(xml);
  if (!doc) return falha(msg::k_falha_interpretar);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return falha(msg::k_no_raiz);
  xmlNode* ref = localizar(root, inf_element);
  xmlNode* signature = localizar_assinatura(root, ref);
  if (!signature) return falha(msg::k_no_assinatura);

  xmlNode* signed_info = filho_dsig(signature, "SignedInfo");
  xmlNode* reference = filho_dsig(signed_info, "Reference");
  xmlNode* method = filho_dsig(signed_info, "SignatureMethod");
  std::string algorithm = method ? util::fold_case(atributo(method, "Algorithm")) : std::string{};
  if (algorithm.empty()) return falha(msg::k_digest_ausente);
  const PerfilAssinatura* p = nullptr;
  for (const auto& candidate : k_perfis)
    if (algorithm == candidate.signature_method) p = &candidate;
  if (!p) return falha(fmt::sprintf(std::string(msg::k_digest_nao_suportado), algorithm));

  // The digest: over the referenced element, which must carry the identifier
  // the reference names, or over the document without its signature.
  std::string uri = reference ? atributo(reference, "URI") : std::string{};
  std::string digest_value = conteudo(descendente_dsig(signature, "DigestValue"));
  std::string alterado = fmt::sprintf(std::string(msg::k_digest_nao_confere), std::string(inf_element));
  std::string canonical;
  if (!uri.empty()) {
    if (!ref || uri != "#" + atributo(ref, "Id")) return falha(alterado);
    canonical = c14n(doc.get(), ref, signature);
  } else {
    canonical = c14n(doc.get(), nullptr, signature);
  }
  try {
    if (crypto.Digest(canonical, p->dgst) != util::base64_decode(digest_value)) return falha(alterado);
    std::string certificado = conteudo(descendente_dsig(signature, "X509Certificate"));
    std::string signature_value = util::base64_decode(conteudo(filho_dsig(signature, "SignatureValue")));
    if (!signed_info || !crypto.VerificarAssinatura(certificado, c14n(doc.get(), signed_info), p->dgst, signature_value))
      return falha(msg::k_assinatura_nao_confere);
  } catch (const std::invalid_argument&) {
    return falha(alterado); // a value that is not Base64
  }
  return {true, {}};
}

TResultadoValidacao TDFeSSLXmlSignLibXml2::Validar(std::string_view xml, const std::string& schema_path) {
  if (schema_path.empty()) erro(msg::k_schema_nao_especificado);
  // One look at the file tells whether it exists and whether it changed.
  std::error_code ec;
  auto mtime = std::filesystem::last_write_time(schema_path, ec);
  if (ec) throw EDFeException(fmt::sprintf(std::string(msg::k_schema_nao_encontrado), schema_path));
  XmlDocPtr doc = interpretar(xml);
  if (!doc || !xmlDocGetRootElement(doc.get())) return {false, std::string(msg::k_falha_interpretar)};
  return TSchemaCache::instance().Validar(doc.get(), schema_path, mtime);
}

} // namespace dfe::xml
