/*
 * Builds one emitter's monthly ZIP. It lists the regular files of the emitter folder and of its
 * "eventos" subfolder by name suffix, in name order. Document files are first filtered by the key
 * in their name (month of issue and CNPJ), then read without following links under a size cap and
 * parsed to check root, protocol status, the key's emitter and the month. Files that pass are
 * written by TZip under "cte/", "mdfe/" or "eventos/". TZip::Fechar must end the export so that a
 * failed final write is reported; otherwise the handle is closed silently when TZip is destroyed.
 */
#include "acervo/exportacao_mensal.hpp"

#include "dfe/xml/leitor.hpp"
#include "util/arquivo_sem_links.hpp"

#include <zip.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace acervo {

namespace fs = std::filesystem;

namespace {

// Processed documents by the root of their file, and the element of their protocol.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> k_processados = {{
    {"cteProc", "protCTe"},
    {"cteOSProc", "protCTe"},
    {"GTVeProc", "protCTe"},
    {"cteSimpProc", "protCTe"},
    {"mdfeProc", "protMDFe"},
}};

// Protocol statuses that count as authorised.
bool autorizado(int cStat) { return cStat == 100 || cStat == 150; }
// Event statuses that count as registered.
bool registrado(int cStat) { return cStat == 134 || cStat == 135 || cStat == 136; }

// For example, "…-cte.xml" ends with "-cte.xml".
bool termina_com(std::string_view texto, std::string_view fim) {
  return texto.size() >= fim.size() && texto.substr(texto.size() - fim.size()) == fim;
}

// Regular files of `pasta` (links and folders left out) whose name ends in one of `fins`, by name.
std::vector<fs::path> arquivos(const fs::path& pasta, std::initializer_list<std::string_view> fins) {
  // An error while listing ends the listing, keeping what was found; a missing folder gives an
  // empty list.
  std::vector<fs::path> achados;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    // is_regular_file follows links, so the is_symlink test is what leaves out links that point at
    // regular files.
    if (!it->is_regular_file(ec) || it->is_symlink(ec))
      continue;
    const std::string nome = it->path().filename().string();
    if (std::any_of(fins.begin(), fins.end(), [&](std::string_view f) { return termina_com(nome, f); }))
      achados.push_back(it->path());
  }
  // Sorting gives the ZIP its name order.
  std::sort(achados.begin(), achados.end());
  return achados;
}

// Largest file read into the export.
constexpr std::uint64_t k_maior_arquivo = 64u << 20;

// The content of the regular file `nome` of `pasta`, opened without following
// a link; empty when it is anything else or cannot be read.
std::optional<std::string> ler(const fs::path& pasta, const std::string& nome) {
  // Any refusal from AbrirSemLinks gives nullopt. The cap is 64 << 20 = 67108864 bytes.
  util::TArquivoAberto aberto = util::AbrirSemLinks(pasta.string(), {nome}, k_maior_arquivo);
  if (aberto.recusa != util::TRecusaArquivo::nenhuma)
    return std::nullopt;
  std::string texto{std::istreambuf_iterator<char>(*aberto.fluxo), std::istreambuf_iterator<char>()};
  // Catches a read error part way through, which would otherwise yield a truncated text.
  if (aberto.fluxo->bad())
    return std::nullopt;
  return texto;
}

// The key's emitter (positions 7 to 20) is `cnpj`.
bool chave_do_emitente(std::string_view chave, std::string_view cnpj) {
  // substr(6, 14) takes the 0-based indexes 6 to 19, the key's 1-based positions 7 to 20. A key of
  // any length other than 44 never matches.
  return chave.size() == 44 && chave.substr(6, 14) == cnpj;
}

// Whether `xml` is a processed document of `cnpj` issued in `mes` and authorised.
bool documento_do_mes(std::string_view xml, std::string_view cnpj, const TMes& mes) {
  // A parse failure or a missing element throws, which is caught below as "not of the month". The
  // key comes from the protocol's infProt, and dhEmi from the element l.Procurar finds for "ide".
  // The month matches when dhEmi begins with the "AAAA-MM" text.
  try {
    const dfe::xml::TLeitor l(xml);
    const std::string raiz = l.Nome(l.Raiz());
    const auto tipo = std::find_if(k_processados.begin(), k_processados.end(),
                                   [&](const auto& p) { return p.first == raiz; });
    if (tipo == k_processados.end())
      return false;
    const dfe::xml::TNo prot = l.Filho(l.Raiz(), tipo->second);
    const dfe::xml::TNo info = l.Filho(prot, "infProt");
    // An MDF-e protocol carries chMDFe; every CT-e kind carries chCTe.
    const std::string chave = l.LerStr(info, tipo->second == "protMDFe" ? "chMDFe" : "chCTe");
    const std::string emissao = l.LerStr(l.Procurar("ide"), "dhEmi");
    return autorizado(l.LerInt(info, "cStat")) && chave_do_emitente(chave, cnpj) &&
           emissao.rfind(mes.Texto(), 0) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Whether `xml` is a processed event of a document of `cnpj` registered in `mes`.
bool evento_do_mes(std::string_view xml, std::string_view cnpj, const TMes& mes) {
  try {
    const dfe::xml::TLeitor l(xml);
    const std::string raiz = l.Nome(l.Raiz());
    // Any other root, including the document roots, is not an event.
    if (raiz != "procEventoCTe" && raiz != "procEventoMDFe")
      return false;
    const bool cte = raiz == "procEventoCTe";
    const dfe::xml::TNo retorno = l.Filho(l.Raiz(), cte ? "retEventoCTe" : "retEventoMDFe");
    const dfe::xml::TNo info = l.Filho(retorno, "infEvento");
    // The key is read through l.Procurar("infEvento"), while the status and registration time come
    // from the infEvento under the return element.
    const std::string chave = l.LerStr(l.Procurar("infEvento"), cte ? "chCTe" : "chMDFe");
    return registrado(l.LerInt(info, "cStat")) && chave_do_emitente(chave, cnpj) &&
           l.LerStr(info, "dhRegEvento").rfind(mes.Texto(), 0) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// A deleter for a minizip handle, so that an archive still open when TZip is destroyed, for
// example after Adicionar throws, is closed. Its result is discarded.
struct FecharZip {
  void operator()(void* zip) const noexcept { zipClose(zip, nullptr); }
};
using ZipPtr = std::unique_ptr<void, FecharZip>;

class TZip {
public:
  // APPEND_STATUS_CREATE creates the file or truncates an existing one.
  explicit TZip(const fs::path& destino) : m_destino(destino), m_zip(zipOpen64(destino.c_str(), APPEND_STATUS_CREATE)) {
    if (!m_zip)
      throw std::runtime_error(fmt::format("Não foi possível criar o arquivo {}", destino.string()));
  }

  void Adicionar(const std::string& nome, std::string_view conteudo, const fs::path& origem) {
    zip_fileinfo info{};
    std::error_code ec;
    // The entry's time stamp is the source file's modification time, or the current time when that
    // cannot be read, converted to local time.
    const auto quando = fs::last_write_time(origem, ec);
    const std::time_t t = ec ? std::time(nullptr)
                             : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(quando));
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon stays 0-based as std::tm gives it, and the year is written in full (tm_year + 1900).
    info.tmz_date = {static_cast<uInt>(tm.tm_sec), static_cast<uInt>(tm.tm_min), static_cast<uInt>(tm.tm_hour),
                     static_cast<uInt>(tm.tm_mday), static_cast<uInt>(tm.tm_mon),
                     static_cast<uInt>(tm.tm_year + 1900)};
    // The zip64 extension is requested only for content of 0xffffffff bytes or more.
    const bool grande = conteudo.size() >= 0xffffffffu;
    // A failure in opening, writing or closing the entry throws with the entry and archive names.
    if (zipOpenNewFileInZip64(m_zip.get(), nome.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, grande ? 1 : 0) != ZIP_OK ||
        zipWriteInFileInZip(m_zip.get(), conteudo.data(), static_cast<unsigned>(conteudo.size())) != ZIP_OK ||
        zipCloseFileInZip(m_zip.get()) != ZIP_OK)
      throw std::runtime_error(fmt::format("Não foi possível gravar {} em {}", nome, m_destino.string()));
  }

  void Fechar() {
    // The handle is released before zipClose, so the deleter never closes it a second time,
    // whether the close succeeds or fails.
    void* zip = m_zip.release();
    if (zipClose(zip, nullptr) != ZIP_OK)
      throw std::runtime_error(fmt::format("Não foi possível gravar o arquivo {}", m_destino.string()));
  }

private:
  fs::path m_destino;
  ZipPtr m_zip;
};

} // namespace

// Zero-padded to four and two digits, the form LerMes accepts and the dhEmi prefix matched above.
std::string TMes::Texto() const { return fmt::format("{:04}-{:02}", ano, mes); }

std::optional<TMes> LerMes(std::string_view texto) {
  // Parses exactly `n` characters from index `de`, giving -1 unless all of them are used.
  const auto numero = [&](std::size_t de, std::size_t n) {
    int v = -1;
    const char* inicio = texto.data() + de;
    const auto [fim, erro] = std::from_chars(inicio, inicio + n, v);
    return erro == std::errc() && fim == inicio + n ? v : -1;
  };
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  // The shape is checked first: exactly seven characters, four digits, '-', two digits. For
  // example, "12345-6" fails because index 4 is '5'.
  if (texto.size() != 7 || texto[4] != '-' || !std::all_of(texto.begin(), texto.begin() + 4, digito) ||
      !digito(texto[5]) || !digito(texto[6]))
    return std::nullopt;
  const TMes mes{numero(0, 4), numero(5, 2)};
  if (mes.ano < 2000 || mes.ano > 2099 || mes.mes < 1 || mes.mes > 12)
    return std::nullopt;
  return mes;
}

TResumoExportacao ExportarMes(const fs::path& pasta_emissor, std::string_view cnpj, TMes mes,
                              const fs::path& destino) {
  TResumoExportacao resumo;
  // The archive is created before the folder is examined, so `destino` exists even when there is
  // nothing to export.
  TZip zip(destino);
  if (pasta_emissor.empty()) {
    zip.Fechar();
    return resumo;
  }
  // The key in the file name names the emitter and the month of issue: only
  // those files are read.
  const std::string aamm = fmt::format("{:02}{:02}", mes.ano % 100, mes.mes);
  for (const fs::path& arquivo : arquivos(pasta_emissor, {"-cte.xml", "-mdfe.xml"})) {
    const std::string nome = arquivo.filename().string();
    // A name shorter than 44 characters cannot start with a key. compare(2, 4) checks the year and
    // month, and compare(6, 14) checks the CNPJ. The check runs before any file is opened.
    if (nome.size() < 44 || nome.compare(2, 4, aamm) != 0 || nome.compare(6, 14, cnpj) != 0)
      continue;
    const auto xml = ler(pasta_emissor, nome);
    if (!xml || !documento_do_mes(*xml, cnpj, mes))
      continue;
    // The entry folder follows the name suffix, while the content check has already confirmed the
    // root.
    zip.Adicionar((termina_com(nome, "-mdfe.xml") ? "mdfe/" : "cte/") + nome, *xml, arquivo);
    ++resumo.documentos;
  }
  // Event files are not filtered by name; each one is read and judged by its content.
  for (const fs::path& arquivo :
       arquivos(pasta_emissor / "eventos", {"-procEventoCTe.xml", "-procEventoMDFe.xml"})) {
    const auto xml = ler(pasta_emissor / "eventos", arquivo.filename().string());
    if (!xml || !evento_do_mes(*xml, cnpj, mes))
      continue;
    zip.Adicionar("eventos/" + arquivo.filename().string(), *xml, arquivo);
    ++resumo.eventos;
  }
  // The final write's failure surfaces here as an exception.
  zip.Fechar();
  return resumo;
}

} // namespace acervo
