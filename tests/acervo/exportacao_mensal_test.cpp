// The month's export of an emitter: exactly its authorised documents issued
// in the month and its events registered in the month, whole, in a ZIP any
// reader opens.

#include "acervo/exportacao_mensal.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <unzip.h>

#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The emitter whose month is exported. k_outro only gives keys of another emitter, which the
// export must leave out even when they lie in this emitter's folder.
constexpr const char* k_cnpj = "11222333000181";
constexpr const char* k_outro = "99888777000166";

// A key of `cnpj` for year-month `aamm`, model `modelo`, number `n` (the check digit is not looked at).
std::string chave(const std::string& cnpj, const std::string& aamm, const std::string& modelo, int n) {
  std::string numero = std::to_string(n);
  // Pads the number to nine digits, so n = 1 gives 000000001, and every key built here has 2 + 4 +
  // 14 + 2 + 3 + 9 + 1 + 8 + 1 = 44 characters.
  numero.insert(0, 9 - numero.size(), '0');
  return "35" + aamm + cnpj + modelo + "001" + numero + "1" + "00000001" + "0";
}

// Builds a processed document: a root with the given name holding the issue time in dhEmi, then a
// protocol element whose key field and cStat decide whether the test expects the document in the
// archive. The inner X and infX names are the same for every model.
std::string processado(const std::string& raiz, const std::string& prot, const std::string& campo,
                       const std::string& chave, const std::string& dhEmi, int cStat) {
  return "<" + raiz + " xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><X><infX><ide><dhEmi>" + dhEmi +
         "</dhEmi></ide></infX></X><" + prot + " versao=\"4.00\"><infProt><" + campo + ">" + chave + "</" + campo +
         "><cStat>" + std::to_string(cStat) + "</cStat></infProt></" + prot + "></" + raiz + ">";
}

// Builds a processed event whose answer part carries the status, the key of the document it refers
// to and the registration time that places it in a month.
std::string evento(const std::string& chave, const std::string& dhRegEvento, int cStat) {
  return "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><eventoCTe><infEvento><chCTe>" +
         chave + "</chCTe></infEvento></eventoCTe><retEventoCTe><infEvento><cStat>" + std::to_string(cStat) +
         "</cStat><chCTe>" + chave + "</chCTe><dhRegEvento>" + dhRegEvento +
         "</dhRegEvento></infEvento></retEventoCTe></procEventoCTe>";
}

// Name -> content of every entry of the ZIP at `arquivo`, read with minizip.
std::map<std::string, std::string> entradas(const fs::path& arquivo) {
  std::map<std::string, std::string> out;
  // unzFile is a pointer type, so a unique_ptr to void with unzClose as deleter closes the archive
  // on every return path.
  const std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(arquivo.c_str()), &unzClose);
  EXPECT_TRUE(zip) << arquivo;
  if (!zip) return out;
  for (int r = unzGoToFirstFile(zip.get()); r == UNZ_OK; r = unzGoToNextFile(zip.get())) {
    char nome[512];
    unz_file_info64 info{};
    EXPECT_EQ(unzGetCurrentFileInfo64(zip.get(), &info, nome, sizeof nome, nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_EQ(unzOpenCurrentFile(zip.get()), UNZ_OK);
    // Reads each entry whole, in one call sized to its declared uncompressed size, so a short read
    // fails the comparison below.
    std::string conteudo(info.uncompressed_size, '\0');
    EXPECT_EQ(unzReadCurrentFile(zip.get(), conteudo.data(), static_cast<unsigned>(conteudo.size())),
              static_cast<int>(conteudo.size()));
    // Closing after a full read is where minizip compares the CRC, so a damaged entry fails here.
    EXPECT_EQ(unzCloseCurrentFile(zip.get()), UNZ_OK) << "CRC of " << nome;
    out[nome] = conteudo;
  }
  return out;
}

TEST(ExportacaoMensal, TheMonthsAuthorisedDocumentsAndRegisteredEventsOfTheEmitter) {
  test::TempDir dir;
  const fs::path pasta = dir.path() / "xml" / "E1";
  // The three keys share emitter and month and differ only in model and number; below, models 57
  // and 67 are stored as -cte.xml and model 58 as -mdfe.xml.
  const std::string cte = chave(k_cnpj, "2612", "57", 1), os = chave(k_cnpj, "2612", "67", 2),
                    mdfe = chave(k_cnpj, "2612", "58", 3);
  const std::string dez = "2026-12-03T10:00:00-03:00";
  // The expected archive, name to content, compared byte for byte. The event at 23:59:59-03:00 on
  // the 31st is still December by its written time, although it is already January in UTC.
  // Documents with status 100 or 150 and events with 135 or 136 are all taken.
  const std::map<std::string, std::string> entram = {
      {"cte/" + cte + "-cte.xml", processado("cteProc", "protCTe", "chCTe", cte, dez, 100)},
      {"cte/" + os + "-cte.xml", processado("cteOSProc", "protCTe", "chCTe", os, dez, 150)},
      {"mdfe/" + mdfe + "-mdfe.xml", processado("mdfeProc", "protMDFe", "chMDFe", mdfe, dez, 100)},
      {"eventos/110111" + cte + "01-procEventoCTe.xml", evento(cte, "2026-12-31T23:59:59-03:00", 135)},
      {"eventos/110180" + os + "01-procEventoCTe.xml", evento(os, "2026-12-05T08:00:00-03:00", 136)},
  };
  // On disk, documents lie directly in the emitter folder, so the cte/ or mdfe/ prefix is cut at
  // the first slash, while events keep their eventos/ folder. The export must therefore build the
  // archive names itself.
  for (const auto& [nome, conteudo] : entram)
    dir.write("xml/E1/" + (nome.rfind("eventos/", 0) == 0 ? nome : nome.substr(nome.find('/') + 1)), conteudo);

  // Each of these lies in the folder but must stay out: a November key issued at 23:00-03:00 on 30
  // November, a key of the other emitter, a document with status 204, one that is only signed, and
  // one reached through a link.
  const std::string nov = chave(k_cnpj, "2611", "57", 4), outro = chave(k_outro, "2612", "57", 5),
                    rejeitado = chave(k_cnpj, "2612", "57", 6), assinado = chave(k_cnpj, "2612", "57", 7),
                    ligado = chave(k_cnpj, "2612", "57", 8);
  dir.write("xml/E1/" + nov + "-cte.xml", processado("cteProc", "protCTe", "chCTe", nov, "2026-11-30T23:00:00-03:00", 100));
  dir.write("xml/E1/" + outro + "-cte.xml", processado("cteProc", "protCTe", "chCTe", outro, dez, 100));
  dir.write("xml/E1/" + rejeitado + "-cte.xml", processado("cteProc", "protCTe", "chCTe", rejeitado, dez, 204));
  dir.write("xml/E1/" + assinado + "-cte.xml", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte/></CTe>");
  // A file that is not XML has to be skipped without stopping the export.
  dir.write("xml/E1/" + chave(k_cnpj, "2612", "57", 9) + "-cte.xml", "not xml <");
  // The target is a valid December document of the emitter lying outside its folder, so only the
  // link keeps it out of the archive.
  const fs::path fora = dir.write("fora.xml", processado("cteProc", "protCTe", "chCTe", ligado, dez, 100));
  fs::create_symlink(fora, pasta / (ligado + "-cte.xml"));
  // Events kept out of December: the January registration for the November document, a December
  // event with status 573, and a 135 event for the other emitter's key.
  dir.write("xml/E1/eventos/110111" + nov + "01-procEventoCTe.xml", evento(nov, "2027-01-02T10:00:00-03:00", 135));
  dir.write("xml/E1/eventos/110110" + cte + "01-procEventoCTe.xml", evento(cte, "2026-12-10T10:00:00-03:00", 573));
  dir.write("xml/E1/eventos/110110" + outro + "01-procEventoCTe.xml", evento(outro, "2026-12-10T10:00:00-03:00", 135));
  // An exchange file named by a timestamp, which is neither a document nor an event.
  dir.write("xml/E1/20261203100000-sta.xml", "<retConsStatServCTe/>");

  const fs::path zip = dir.path() / "saida.zip";
  // Every call below writes to the same zip path, so each call must replace the archive.
  const auto resumo = acervo::ExportarMes(pasta, k_cnpj, *acervo::LerMes("2026-12"), zip);
  EXPECT_EQ(resumo.documentos, 3);
  EXPECT_EQ(resumo.eventos, 2);
  EXPECT_EQ(entradas(zip), entram);

  // The event of November's document registered in January is January's.
  const auto janeiro = acervo::ExportarMes(pasta, k_cnpj, *acervo::LerMes("2027-01"), zip);
  // January holds no document, only the event of the November document registered on 2 January. An
  // event's month follows its registration, not its document.
  EXPECT_EQ(janeiro.documentos, 0);
  EXPECT_EQ(janeiro.eventos, 1);
  EXPECT_EQ(entradas(zip).size(), 1u) << "the archive is replaced, not appended to";

  // An emitter without a folder: an empty archive.
  // (minizip's reader refuses an archive without entries: its bytes are checked.)
  EXPECT_EQ(acervo::ExportarMes({}, k_cnpj, *acervo::LerMes("2026-12"), zip).documentos, 0);
  // 22 bytes in all: the ZIP end-of-central-directory signature followed by zero counts, sizes and
  // comment length, which is an archive with no entries.
  EXPECT_EQ(test::read_file(zip), std::string("PK\x05\x06") + std::string(18, '\0'));
}

TEST(ExportacaoMensal, ReadsOnlyAYearAndMonth) {
  EXPECT_EQ(acervo::LerMes("2026-12")->Texto(), "2026-12");
  EXPECT_EQ(acervo::LerMes("2000-01")->Texto(), "2000-01");
  // 2000 is accepted while 1999 and 2100 are refused. The month must be two ASCII digits from 01
  // to 12 after a single hyphen, with no sign, no other separator and nothing after it.
  for (const char* ruim : {"", "2026-13", "2026-00", "1999-12", "2100-01", "2026-1", "2026/12", "26-12", "2026-12-01",
                           "+026-12", "2026--1", "２０２６-12"})
    EXPECT_FALSE(acervo::LerMes(ruim)) << ruim;
}

} // namespace
