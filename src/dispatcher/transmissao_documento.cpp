#include "dispatcher/transmissao_documento.hpp"

#include "util/datetime.hpp"

#include <fmt/format.h>

#include <mutex>
#include <random>

namespace dispatcher {

std::string NovoNumeroLote() {
  static std::mutex guarda;
  static std::mt19937 gerador{std::random_device{}()};
  int digito = 0;
  {
    const std::lock_guard<std::mutex> trava(guarda);
    digito = std::uniform_int_distribution<int>(0, 8)(gerador);
  }
  const util::DateTimeParts p = util::DecodeDateTime(util::Now());
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{}", p.year, p.month, p.day, p.hour, p.minute, p.second, digito)
      .substr(0, 15);
}

} // namespace dispatcher
