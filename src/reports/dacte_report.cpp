/*
 * Writes DACTE PDFs and CT-e event PDFs to disk and remembers what was written. Each DACTE goes
 * from the CT-e through MontarDacteView and DesenharDacte into a file under PastaPDF(), named by
 * NomeArquivo. The path of the last file and the bytes of the last rendering are kept for
 * ArquivoPDF and BytesPDF. The batch overloads clear the kept path first, so a failed batch does
 * not report an earlier file.
 */
#include "reports/dacte_report.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "reports/dacte_layout.hpp"
#include "reports/evento_layout.hpp"
#include "reports/messages.hpp"
#include "reports/report.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace reports {

std::string PastaPDFPadrao() {
  // An installed service may not write beside its executable: the setting
  // names the folder in its place.
  if (const char* pasta = std::getenv("SEFAZ_PASTA_PDF"); pasta && !util::trim(pasta).empty())
    return ResolverPastaPDF(pasta);
  std::error_code ec;
  // /proc/self/exe exists only on Linux; when it cannot be read, the current directory is used
  // instead.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = ec ? std::filesystem::current_path() : exe.parent_path();
  return (dir / "pdf").string() + "/";
}

std::string ResolverPastaPDF(const std::string& path) {
  std::string p = util::trim(path);
  if (p.empty()) return PastaPDFPadrao();
  if (p.back() != '/' && p.back() != '\\') p += '/';
  return p;
}

std::string ResolverNomePDF(const std::string& nome_documento, const std::string& nome_padrao) {
  const std::string n = util::trim(nome_documento);
  if (n.empty()) return nome_padrao;
  return std::filesystem::path(n).has_extension() ? n : n + ".pdf";
}

void TDACTeReport::SetCTeEngine(dfe::TDFeEngine* engine) {
  auto* cte = dynamic_cast<dfe::cte::TCTeEngine*>(engine);
  // The check comes before the assignment, so a wrong engine type leaves the previous binding in
  // place, while a null engine clears it.
  if (engine && !cte) throw std::invalid_argument(msg::k_dacte_tipo);
  m_engine = cte;
}

std::string TDACTeReport::PastaPDF() const { return ResolverPastaPDF(PathPDF); }
std::string TDACTeReport::NomeArquivo(const std::string& nome_padrao) const {
  return ResolverNomePDF(NomeDocumento, nome_padrao);
}

std::string TDACTeReport::ImprimirDACTEPDF(const dfe::cte::TCTe& cte) {
  TDacteOpcoes o;
  o.Sistema = Sistema;
  o.Usuario = Usuario;
  o.Site = Site;
  o.Email = Email;
  o.ImprimirHoraSaida = ImprimirHoraSaida;
  o.PosCanhoto = PosCanhoto;
  o.ExibeResumoCanhoto = ExibeResumoCanhoto;
  o.Cancelada = Cancelada;
  o.EPECEnviado = EPECEnviado;
  const TDacteView view = MontarDacteView(cte, o);
  // By default the file is named after the access key, e.g. "<44 digits>-cte.pdf"; a non-empty
  // NomeDocumento replaces that name.
  const std::string path = PastaPDF() + NomeArquivo(view.chave + "-cte.pdf");
  std::string bytes = DesenharDacte(view).bytes;
  SalvarArquivo(path, bytes);
  // The path and bytes are stored only after SalvarArquivo returns, so a failed save leaves the
  // earlier values.
  m_arquivo = path;
  m_bytes = std::move(bytes);
  return path;
}

void TDACTeReport::ImprimirDACTEPDF(const dfe::cte::TConhecimentos& conhecimentos) {
  std::vector<const dfe::cte::TCTe*> ctes;
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i)
    ctes.push_back(&conhecimentos.Item(i).CTe);
  ImprimirDACTEPDF(ctes);
}

void TDACTeReport::ImprimirDACTEPDF(const std::vector<const dfe::cte::TCTe*>& ctes) {
  // Cleared before the empty check, so ArquivoPDF is empty after the throw.
  m_arquivo.clear();
  if (ctes.empty()) throw std::runtime_error(msg::k_nenhum_relatorio);
  for (const dfe::cte::TCTe* cte : ctes) ImprimirDACTEPDF(*cte);
}

void TDACTeReport::ImprimirEVENTOPDF(const std::vector<TEventoCTeImpressao>& eventos,
                                     const std::vector<const dfe::cte::TCTe*>& ctes, const dfe::cte::TCTe* forcado) {
  m_arquivo.clear();
  if (eventos.empty()) throw std::runtime_error(msg::k_nenhum_relatorio);
  std::string arquivos;
  for (const TEventoCTeImpressao& e : eventos) {
    // A given `forcado` pairs every event with that CT-e; otherwise the first CT-e whose key
    // matches is taken.
    const dfe::cte::TCTe* par = forcado;
    // Both keys go through the same caracteres_chave step, so they are compared in one form.
    const std::string chave = util::caracteres_chave(e.chCTe);
    for (const dfe::cte::TCTe* c : ctes)
      if (!par && util::caracteres_chave(c->infCte.Id) == chave) par = c;
    const TEventoView view = MontarEventoView(e, par, Sistema);
    const std::string path = PastaPDF() + NomeArquivo(util::caracteres_chave(e.Id) + "-procEventoCTe.pdf");
    std::string bytes = DesenharEvento(view).bytes;
    SalvarArquivo(path, bytes);
    // m_bytes ends with the last event's bytes, while m_arquivo lists every path.
    m_bytes = std::move(bytes);
    if (!arquivos.empty()) arquivos += "\r\n";
    arquivos += path;
  }
  m_arquivo = arquivos;
}

} // namespace reports
