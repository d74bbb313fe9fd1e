// "/xml/<file>" follows no symbolic link, neither of the file nor of the
// token's folder, and never blocks on a FIFO.
#include "http/api.hpp"
#include "http/server_fixture.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace http {
namespace {

// Under xml/<token> the temporary folder holds a regular file, a link to a file in "fora", a token
// folder that is itself a link to "fora", and a FIFO.
class XmlRoute : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    m_anterior = fs::current_path();
    // The files are created with relative paths, so the server works inside the temporary folder;
    // TearDown restores the previous folder after the server stops.
    fs::current_path(m_cwd.path());
    m_cwd.write("xml/0001/doc.xml", "<doc/>");
    m_cwd.write("fora/segredo.xml", "<segredo/>");
    fs::create_symlink(m_cwd.path() / "fora" / "segredo.xml", "xml/0001/link.xml");
    fs::create_directory_symlink(m_cwd.path() / "fora", "xml/0002");
    // A FIFO opened for reading waits for a writer, so the route has to answer without opening it
    // that way.
    ASSERT_EQ(mkfifo("xml/0001/fila.xml", 0600), 0);
    router.AddRoute("/xml/:arquivo", HandleXml);
    start();
  }
  void TearDown() override {
    ServerFixture::TearDown();
    fs::current_path(m_anterior);
  }

private:
  test::TempDir m_cwd;
  fs::path m_anterior;
};

TEST_F(XmlRoute, ServesRegularFilesReachedWithoutLinks) {
  const auto ok = test::get(port, "/xml/doc.xml", {"X-Token-Emissor: 0001"});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "<doc/>");
  const struct {
    const char* why;
    const char* target;
    const char* token;
  } k_cases[] = {
      {"a symbolic link to a file outside", "/xml/link.xml", "X-Token-Emissor: 0001"},
      {"a token folder that is a symbolic link", "/xml/segredo.xml", "X-Token-Emissor: 0002"},
      {"a FIFO", "/xml/fila.xml", "X-Token-Emissor: 0001"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto answer = test::get(port, c.target, {c.token});
    // Every refusal is a 500, and the body must not contain the outside file's content.
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body.find("segredo/>"), std::string::npos);
  }
}

} // namespace
} // namespace http
