#pragma once
// One row per model for each query service: the names, elements and codes
// that tell the CT-e, MDF-e and NF-e members of a service apart.

#include "dfe/ws/consulta_cadastro.hpp"
#include "dfe/ws/consulta_situacao.hpp"
#include "dfe/ws/status_servico.hpp"

namespace dfe::ws {

extern const TModeloWS k_modelo_cte;
extern const TModeloWS k_modelo_mdfe;
extern const TModeloWS k_modelo_nfe;

const TDescricaoStatus& DescricaoStatusCTe();
// CT-e 4.00: consStatServCTe (with cUF) to CTeStatusServicoV4, no SOAP header.
const TDescricaoStatus& DescricaoStatusCTe400();
const TDescricaoStatus& DescricaoStatusMDFe();
const TDescricaoStatus& DescricaoStatusNFe();

const TDescricaoSituacao& DescricaoSituacaoCTe();
// CT-e 4.00: consSitCTe 4.00 to CTeConsultaV4, no SOAP header.
const TDescricaoSituacao& DescricaoSituacaoCTe400();
const TDescricaoSituacao& DescricaoSituacaoMDFe();
const TDescricaoSituacao& DescricaoSituacaoNFe();

const TDescricaoCadastro& DescricaoCadastroCTe();
const TDescricaoCadastro& DescricaoCadastroNFe();

} // namespace dfe::ws
