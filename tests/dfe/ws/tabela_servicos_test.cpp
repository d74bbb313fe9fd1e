/*
 * Checks TTabelaServicos, which reads an INI-style table whose sections are named
 * model_place_environment, and finds a service's URL, version, WSDL namespace and SOAP action,
 * following a section's "Usar" key to another section when needed. Tests load either an embedded
 * table by name or a small inline table, then compare look-ups with fixed addresses, with the rows
 * published in CSV files of the shared data folder, and with exact error texts. BuscarServico and
 * LerChaveVersionada are called on const tables after CarregarTexto, and the name passed to the
 * constructor is the one the error messages show.
 */
#include "dfe/services/tabelas_servicos.hpp"
#include "dfe/ws/tabela_servicos.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using dfe::ws::AmbienteTabela;
using dfe::ws::ETabelaServicos;
using dfe::ws::TTabelaServicos;

namespace {

// The table takes the same name as the embedded text it loads, and that name then appears in its
// error messages.
TTabelaServicos embutida(const char* nome) {
  TTabelaServicos t(nome);
  t.CarregarTexto(dfe::services::TabelaEmbutida(nome));
  return t;
}

// Looks up in production with version 3.0 unless told otherwise, and returns the ETabelaServicos
// message or "(no error)".
std::string erro_de(const TTabelaServicos& t, std::string_view modelo, std::string_view uf,
                    std::string_view servico, double versao = 3.0) {
  try {
    t.BuscarServico(modelo, uf, AmbienteTabela::producao, servico, versao);
  } catch (const ETabelaServicos& e) {
    return e.what();
  }
  return "(no error)";
}

// A small table that shows the look-up rules by themselves.
constexpr const char* k_tabela_regras = R"(; rules
[CTe_AM_P]
Usar=CTe_SVRS_P
CTeConsultaCadastro_3.00=https://am.example/cad
[CTe_AC_P]
Usar=CTe_SVRS_P
CTeConsultaCadastro_3.00=
[CTe_SVRS_P]
CTeConsultaCadastro_3.00=https://svrs.example/cad
cteStatusServico_2.00=https://svrs.example/status2
[CTe_A_P]
Usar=CTe_B_P
[CTe_B_P]
Usar=CTe_A_P
[CTe_X_P]
Usar=CTe_NADA_P
)";

} // namespace

TEST(TabelaServicos, EmbeddedTablesFollowUsarToTheAuthority) {
  const auto cte = embutida("CTeServicos");
  const auto mdfe = embutida("MDFeServicos");
  const auto nfe = embutida("NFeServicos");
  // Each case gives the model, place, service and version to ask for, and the URL expected after
  // all redirects.
  const struct {
    const char* why;
    const TTabelaServicos* tabela;
    const char* modelo;
    const char* uf;
    const char* servico;
    double versao;
    const char* url;
  } k_casos[] = {
      {"AC has no own CT-e address: SVRS", &cte, "CTe", "AC", "CTeStatusServico", 3.0,
       "https://cte.svrs.rs.gov.br/ws/ctestatusservico/CteStatusServico.asmx"},
      {"SP has its own CT-e addresses", &cte, "CTe", "SP", "CTeStatusServico", 3.0,
       "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteStatusServico.asmx"},
      {"PE is served by SP's virtual authority", &cte, "CTe", "PE", "CTeConsultaProtocolo", 3.0,
       "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteConsulta.asmx"},
      {"CTeOS goes to the CTe section of the same place", &cte, "CTeOS", "SP", "CTeStatusServico",
       3.0, "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteStatusServico.asmx"},
      {"the contingency place ignores the state", &cte, "CTe", "SVC-RS", "CTeStatusServico", 3.0,
       "https://cte.svrs.rs.gov.br/ws/ctestatusservico/CteStatusServico.asmx"},
      {"CT-e registry of BA is BA's own registry", &cte, "CTe", "BA", "CTeConsultaCadastro", 3.0,
       "https://nfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx"},
      {"every MDF-e state uses SVRS", &mdfe, "MDFe", "MG", "MDFeStatusServico", 3.0,
       "https://mdfe.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx"},
      {"NF-e of a state with its own authority", &nfe, "NFe", "SP", "NfeStatusServico", 4.0,
       "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
      {"NFC-e of a state served by SVRS", &nfe, "NFCe", "AC", "NfeStatusServico", 4.0,
       "https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    const auto r =
        c.tabela->BuscarServico(c.modelo, c.uf, AmbienteTabela::producao, c.servico, c.versao);
    EXPECT_EQ(r.URL, c.url);
    // In these cases the version key exists, so the version found equals the one asked for.
    EXPECT_DOUBLE_EQ(r.Versao, c.versao);
  }
}

TEST(TabelaServicos, EveryStateAndEnvironmentHasTheQueryServices) {
  const auto cte = embutida("CTeServicos");
  const auto mdfe = embutida("MDFeServicos");
  const auto nfe = embutida("NFeServicos");
  const char* k_ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                         "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                         "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
  // Both environments for all 27 states: the query services must resolve to a non-empty URL in
  // every combination, whether through a state's own section or through "Usar".
  for (const auto ambiente : {AmbienteTabela::producao, AmbienteTabela::homologacao}) {
    for (const char* uf : k_ufs) {
      SCOPED_TRACE(uf);
      for (const char* s : {"CTeStatusServico", "CTeConsultaProtocolo", "CTeConsultaCadastro"}) {
        EXPECT_FALSE(cte.BuscarServico("CTe", uf, ambiente, s, 3.0).URL.empty()) << s;
      }
      for (const char* s : {"MDFeStatusServico", "MDFeConsultaProtocolo"}) {
        EXPECT_FALSE(mdfe.BuscarServico("MDFe", uf, ambiente, s, 3.0).URL.empty()) << s;
      }
      for (const char* modelo : {"NFe", "NFCe"}) {
        for (const char* s : {"NfeStatusServico", "NfeConsultaProtocolo"}) {
          const auto r = nfe.BuscarServico(modelo, uf, ambiente, s, 4.0);
          EXPECT_FALSE(r.URL.empty()) << modelo << " " << s;
          EXPECT_FALSE(r.Servico.empty()) << modelo << " " << s;
          EXPECT_FALSE(r.SoapAction.empty()) << modelo << " " << s;
        }
      }
    }
    // Contingency places are looked up by name in place of a state.
    for (const char* svc : {"SVC-RS", "SVC-SP"}) {
      EXPECT_FALSE(cte.BuscarServico("CTe", svc, ambiente, "CTeStatusServico", 3.0).URL.empty())
          << svc;
    }
    for (const char* svc : {"SVC-AN", "SVC-RS"}) {
      EXPECT_FALSE(nfe.BuscarServico("NFe", svc, ambiente, "NfeStatusServico", 4.0).URL.empty())
          << svc;
    }
  }
}

namespace {

// The fields of a CSV line without quoted commas in the fields read.
std::vector<std::string> campos_csv(const std::string& linha) {
  // getline drops a trailing empty field, so "a,,b" gives three fields but "a,b," gives two, and
  // an empty line gives none.
  std::vector<std::string> r;
  std::string campo;
  std::istringstream in(linha);
  while (std::getline(in, campo, ','))
    r.push_back(campo);
  return r;
}

} // namespace

// Every state reaches, through its section and "Usar", the published 4.00
// address of its authorizer (and of the contingency servers), with the WSDL
// namespace and the SOAP action of the service.
TEST(TabelaServicos, CTe400ServicesOfEveryStateAreThePublishedOnes) {
  const auto cte = embutida("CTeServicos");
  struct Linha {
    std::string url, servico, acao;
  };
  // (place, environment, service) -> published row
  std::map<std::tuple<std::string, std::string, std::string>, Linha> publicados;
  {
    std::ifstream in(test::shared_dir() / "data/sefaz-endpoints.csv");
    ASSERT_TRUE(in) << "sefaz-endpoints.csv";
    std::string linha;
    while (std::getline(in, linha)) {
      const auto f = campos_csv(linha);
      // Header and other-model lines fail the f[0] test; size above 10 guarantees f[10] exists.
      // Columns used: place 1, environment letter 2, version 4, URL 5, service 6, namespace 9,
      // action 10.
      if (f.size() > 10 && f[0] == "CTe" && f[4] == "4.00")
        publicados[{f[1], f[2], f[6]}] = {f[5], f[9], f[10]};
    }
  }
  // Guards against an empty or unread file, which would otherwise make every later check skip.
  ASSERT_GT(publicados.size(), 100u);
  std::map<std::string, std::string> autorizador;
  {
    std::ifstream in(test::shared_dir() / "data/sefaz-authorizers.csv");
    std::string linha;
    while (std::getline(in, linha)) {
      const auto f = campos_csv(linha);
      // Maps each state to the place that authorizes its CT-e.
      if (f.size() > 3 && f[0] == "CTe")
        autorizador[f[2]] = f[3];
    }
  }
  // ASSERT, so a short or missing file stops the test instead of checking fewer states.
  ASSERT_EQ(autorizador.size(), 27u);
  std::vector<std::pair<std::string, std::string>> lugares(autorizador.begin(), autorizador.end());
  // The contingency servers are their own authority.
  lugares.emplace_back("SVC-RS", "SVC-RS");
  lugares.emplace_back("SVC-SP", "SVC-SP");
  int conferidos = 0;
  for (const auto& [lugar, autoridade] : lugares) {
    for (const auto& [ambiente, letra] :
         {std::pair{AmbienteTabela::producao, "P"}, std::pair{AmbienteTabela::homologacao, "H"}}) {
      for (const char* servico :
           {"CTeRecepcaoSinc", "CTeRecepcaoOS", "CTeRecepcaoGTVe", "CTeRecepcaoSimp",
            "CTeConsultaProtocolo", "CTeStatusServico", "RecepcaoEvento"}) {
        // Rows are keyed by the authority, so a state is checked against its authorizer's
        // published row while the look-up still starts from the state's own section.
        const auto it = publicados.find({autoridade, letra, servico});
        if (it == publicados.end())
          continue; // not published for that place (GTV-e has no contingency)
        SCOPED_TRACE(lugar + " " + letra + " " + servico);
        const auto r = cte.BuscarServico("CTe", lugar, ambiente, servico, 4.0);
        EXPECT_EQ(r.URL, it->second.url);
        EXPECT_DOUBLE_EQ(r.Versao, 4.0);
        EXPECT_EQ(r.Servico, it->second.servico);
        EXPECT_EQ(r.SoapAction, it->second.acao);
        ++conferidos;
      }
    }
  }
  // Ensures the loop really compared rows instead of skipping most combinations.
  EXPECT_GT(conferidos, 350);
  // The CT-e OS and GTV-e sections lead to the same place's 4.00 services;
  // the 3.00 services are still found under the 3.00 keys.
  EXPECT_EQ(cte.BuscarServico("CTeOS", "PE", AmbienteTabela::producao, "CTeRecepcaoOS", 4.0).URL,
            "https://nfe.fazenda.sp.gov.br/CTeWS/WS/CTeRecepcaoOSV4.asmx");
  EXPECT_EQ(cte.BuscarServico("GTVe", "BA", AmbienteTabela::homologacao, "CTeRecepcaoGTVe", 4.0).URL,
            "https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoGTVeV4/CTeRecepcaoGTVeV4.asmx");
  // The 3.00 key of the same service still resolves when 3.0 is asked, next to the 4.00 keys.
  const auto antigo = cte.BuscarServico("CTe", "MG", AmbienteTabela::producao, "CTeStatusServico", 3.0);
  EXPECT_EQ(antigo.URL, "https://cte.fazenda.mg.gov.br/cte/services/CteStatusServico");
  EXPECT_DOUBLE_EQ(antigo.Versao, 3.0);
}

TEST(TabelaServicos, NFeNamespaceAndActionComeFromTheirSections) {
  const auto nfe = embutida("NFeServicos");
  const auto r =
      nfe.BuscarServico("NFe", "SP", AmbienteTabela::homologacao, "NfeStatusServico", 4.0);
  EXPECT_EQ(r.URL, "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx");
  EXPECT_EQ(r.Servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
  EXPECT_EQ(r.SoapAction,
            "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
  // The registry is keyed 2.00: asking 4.00 falls back to it.
  const auto cad =
      nfe.BuscarServico("NFe", "RS", AmbienteTabela::producao, "NfeConsultaCadastro", 4.0);
  EXPECT_DOUBLE_EQ(cad.Versao, 2.0);
  EXPECT_EQ(cad.Servico, "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4");
}

TEST(TabelaServicos, UsarRules) {
  TTabelaServicos t("CTeServicos");
  t.CarregarTexto(k_tabela_regras);
  // A state's own key wins; an empty key falls through to "Usar".
  EXPECT_EQ(t.BuscarServico("CTe", "AM", AmbienteTabela::producao, "CTeConsultaCadastro", 3.0).URL,
            "https://am.example/cad");
  EXPECT_EQ(t.BuscarServico("CTe", "AC", AmbienteTabela::producao, "CTeConsultaCadastro", 3.0).URL,
            "https://svrs.example/cad");
  // Version 3.00 asked, only 2.00 present (key case differs): 2.00 is used.
  const auto r = t.BuscarServico("CTe", "AC", AmbienteTabela::producao, "CTeStatusServico", 3.0);
  EXPECT_EQ(r.URL, "https://svrs.example/status2");
  EXPECT_DOUBLE_EQ(r.Versao, 2.0);
  // Schema refinement replaces the version found.
  const auto refinado = t.BuscarServico("CTe", "AC", AmbienteTabela::producao, "CTeStatusServico",
                                        3.0, [](double) { return 1.5; });
  EXPECT_DOUBLE_EQ(refinado.Versao, 1.5);
}

TEST(TabelaServicos, LookUpFailuresNameTheSectionAndTheTable) {
  TTabelaServicos t("CTeServicos");
  t.CarregarTexto(k_tabela_regras);
  // A and B redirect to each other; the error names the section where the loop was detected.
  EXPECT_EQ(erro_de(t, "CTe", "A", "CTeStatusServico"),
            "Redirecionamento circular detectado: Sessão \"CTe_A_P\" no arquivo \"CTeServicos\"");
  // X redirects to a section that does not exist, and the error names that target section.
  EXPECT_EQ(erro_de(t, "CTe", "X", "CTeStatusServico"),
            "Sessão \"CTe_NADA_P\", não encontrada no arquivo \"CTeServicos\"");
  // SVRS has no such key and no "Usar" to fall back on.
  EXPECT_EQ(erro_de(t, "CTe", "SVRS", "CTeRecepcao"),
            "URL para o serviço \"CTeRecepcao\" não encontrada na sessão \"CTe_SVRS_P\" no arquivo "
            "\"CTeServicos\"");
  // Empty model and empty UF are refused with their own messages.
  EXPECT_EQ(erro_de(t, "", "SP", "CTeRecepcao"), "ModeloDFe não pode ser vazio");
  EXPECT_EQ(erro_de(t, "CTe", "", "CTeRecepcao"), "UF não pode ser vazia");
}

TEST(TabelaServicos, LerChaveVersionadaKeepsVersionOfMissingSection) {
  TTabelaServicos t("CTeServicos");
  t.CarregarTexto(k_tabela_regras);
  double v = 3.0;
  // A missing section leaves the version untouched, while a section without the key sets it to
  // 0.0.
  EXPECT_EQ(t.LerChaveVersionada("Nenhuma", "CTeStatusServico", v), "");
  EXPECT_DOUBLE_EQ(v, 3.0);
  EXPECT_EQ(t.LerChaveVersionada("CTe_SVRS_P", "CTeRecepcao", v), "");
  EXPECT_DOUBLE_EQ(v, 0.0);
}
