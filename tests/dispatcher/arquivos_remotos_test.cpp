// File arguments of commands reached over HTTP name files of the emitter's
// folder only; the console keeps any path.
#include "dispatcher/dispatcher.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using test::DispatcherTest;

namespace {

using Fields = std::vector<dispatcher::TFieldResponse::Field>;

// Builds a tree in the fixture's temporary current folder: two emitter folders, a 2000-byte file,
// symbolic links to /etc and to a file under it, a folder 0003 that is a link to 0002, and a FIFO.
class ArquivosRemotos : public DispatcherTest {
protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    dir.write("xml/0001/doc.xml", "<doc/>");
    dir.write("xml/0001/eventos/ev.xml", "<ev/>");
    dir.write("xml/0001/grande.xml", std::string(2000, 'x'));
    dir.write("xml/0002/outro.xml", "<outro/>");
    // The link paths are relative, so they land in the temporary folder that the base SetUp made
    // current.
    fs::create_symlink("/etc/passwd", "xml/0001/link.xml");
    fs::create_symlink("/etc", "xml/0001/sub");
    fs::create_directory_symlink(fs::current_path() / "xml" / "0002", "xml/0003");
    // mkfifo makes a named pipe, which is neither a regular file nor a link.
    ASSERT_EQ(mkfifo("xml/0001/fila.xml", 0600), 0);
  }

  // The file argument `arquivo` as the HTTP command route reads it for `token`.
  std::string remoto(const std::string& token, const std::string& arquivo) {
    // Access is rooted at the working folder, with the emitter folder relative to it; the
    // 1000-byte limit makes the 2000-byte grande.xml too large.
    dispatcher::TAcessoArquivos acesso;
    acesso.raiz = fs::current_path().string();
    acesso.pasta_emissor = "xml/" + token;
    acesso.tamanho_maximo = 1000;
    const std::vector<std::string> args{"cmd", arquivo};
    // DeLista with access rules is the HTTP path; the document id is 1. The result is the loaded
    // file's text.
    return dispatcher::CarregarDocumento(dispatcher::TEntradaComando::DeLista(args, acesso), 1)->GetXml();
  }
};

TEST_F(ArquivosRemotos, OnlyRegularFilesInsideTheEmittersFolder) {
  const std::string cwd = fs::current_path().string();
  const struct {
    const char* why;
    std::string arquivo;
    // A null conteudo marks a case that must be refused.
    const char* conteudo;  // null: refused
    const char* recusa;    // the refusal's pattern
  } k_cases[] = {
      {"a name in the folder", "doc.xml", "<doc/>", nullptr},
      {"a path from the working folder", "xml/0001/doc.xml", "<doc/>", nullptr},
      {"an absolute path into the folder", cwd + "/xml/0001/doc.xml", "<doc/>", nullptr},
      {"a subfolder", "eventos/ev.xml", "<ev/>", nullptr},
      {"a system file", "/etc/passwd", nullptr, dispatcher::msg::k_arquivo_fora_da_pasta},
      {"a device", "/dev/zero", nullptr, dispatcher::msg::k_arquivo_fora_da_pasta},
      {"another emitter's folder", "../0002/outro.xml", nullptr, dispatcher::msg::k_arquivo_fora_da_pasta},
      {"climbing out", "../../etc/passwd", nullptr, dispatcher::msg::k_arquivo_fora_da_pasta},
      {"a symbolic link to a system file", "link.xml", nullptr, dispatcher::msg::k_arquivo_nao_comum},
      {"a symbolic link to a system folder", "sub/passwd", nullptr, dispatcher::msg::k_arquivo_nao_comum},
      {"a FIFO", "fila.xml", nullptr, dispatcher::msg::k_arquivo_nao_comum},
      {"a folder", "eventos", nullptr, dispatcher::msg::k_arquivo_nao_comum},
      {"larger than the body limit", "grande.xml", nullptr, dispatcher::msg::k_arquivo_muito_grande},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // Accepted cases compare the full text read; refused ones fall through to the try below.
    if (c.conteudo) {
      EXPECT_EQ(remoto("0001", c.arquivo), c.conteudo);
      continue;
    }
    try {
      remoto("0001", c.arquivo);
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
      // Each pattern is formatted with the file argument as given and the 1000-byte limit, and
      // must match the exception text exactly.
      EXPECT_EQ(e.what(), fmt::format(fmt::runtime(c.recusa), c.arquivo, 1000));
    }
  }
  // A missing file surfaces as std::system_error rather than one of the refusal messages.
  EXPECT_THROW(remoto("0001", "falta.xml"), std::system_error) << "a missing file stays a system error";
  try {
    // Token 0003 is a link to the 0002 folder, so outro.xml exists through it; the link must be
    // refused, not followed.
    remoto("0003", "outro.xml");
    ADD_FAILURE() << "a token folder that is a link was followed";
  } catch (const std::system_error&) {
    ADD_FAILURE() << "refused as missing";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), fmt::format(fmt::runtime(dispatcher::msg::k_arquivo_nao_comum), "outro.xml"));
  }
}

// Console input built without access rules opens the path as given, even a link that points
// outside the folder.
TEST_F(ArquivosRemotos, ConsoleKeepsPathsAsGiven) {
  const std::vector<std::string> args{"cmd", "xml/0001/link.xml"};
  EXPECT_EQ(dispatcher::CarregarDocumento(dispatcher::TEntradaComando::DeLista(args), 1)->GetXml(),
            test::read_file("/etc/passwd"));
}

// Through the dispatcher, a refused path becomes a single Error field instead of an exception.
TEST_F(ArquivosRemotos, RemoteCommandAnswersTheRefusalAsError) {
  conf->token = "0001";
  dispatcher::TDispatcher d(conf, resp);
  d.RunRemoteCommand("valida-mdfe-xml", {"valida-mdfe-xml", "/etc/passwd"}, 1000);
  EXPECT_EQ(resp->Fields(),
            (Fields{{"Error", fmt::format(fmt::runtime(dispatcher::msg::k_arquivo_fora_da_pasta), "/etc/passwd")}}));
}

} // namespace
