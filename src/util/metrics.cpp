/*
 * Implements the metric families and the registry. TRegistry maps names to families, and each
 * family keys its series by label values fitted to its label names. Rendering walks registry,
 * families and series in map order. A series is looked up under a shared lock and created under
 * the exclusive one. Counters then change a per-series atomic double, and histograms lock a
 * per-series mutex.
 */
#include "util/metrics.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace util::metrics {

namespace {

// Makes a label list exactly `size` long: for two names {"a","b","c"} gives {"a","b"} and {"a"}
// gives {"a",""}. Every map key goes through this, so calls that differ only in extra values share
// a series.
TLabels fit(const TLabels& labels, std::size_t size) {
  TLabels fitted(labels.begin(),
                 labels.begin() + static_cast<std::ptrdiff_t>(std::min(size, labels.size())));
  fitted.resize(size);
  return fitted;
}

// Help text escapes only backslash and line feed; unlike EscapeLabel, double quotes pass through
// unchanged.
std::string escape_help(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Adds to an atomic double (fetch_add on floating atomics is C++20 but not
// lock-free everywhere; a compare-exchange loop is).
void atomic_add(std::atomic<double>& target, double amount) {
  double current = target.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads `current` with the stored value, so the loop retries
  // with the latest total; a spurious failure only costs another turn.
  while (!target.compare_exchange_weak(current, current + amount, std::memory_order_relaxed)) {
  }
}

} // namespace

std::string EscapeLabel(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string FormatValue(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Whole numbers below 1e15 print with no fraction or exponent: 3.0 gives "3". From 1e15 up, %g
  // takes over, and 1e15 gives "1e+15".
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
  }
  // The shortest text that reads back as the same value ("0.1", not 0.1000...01).
  for (int precision = 15; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value)
      return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

// --- TFamily ------------------------------------------------------------------

TFamily::TFamily(std::string name, std::string help, std::vector<std::string> label_names)
    : m_name(std::move(name)), m_help(std::move(help)), m_label_names(std::move(label_names)) {}

void TFamily::RenderHeader(std::string& out, std::string_view type) const {
  out.append("# HELP ").append(m_name).append(" ").append(escape_help(m_help)).append("\n");
  out.append("# TYPE ").append(m_name).append(" ").append(type).append("\n");
}

void TFamily::RenderLine(std::string& out, std::string_view name, const TLabels& labels,
                         double value, std::string_view extra_name,
                         std::string_view extra_value) const {
  out.append(name);
  std::string pairs;
  // Pairs stop at the shorter of names and values. Stored series keys are already fitted, so there
  // the two lists have the same length.
  for (std::size_t i = 0; i < m_label_names.size() && i < labels.size(); ++i) {
    if (!pairs.empty())
      pairs += ',';
    pairs.append(m_label_names[i]).append("=\"").append(EscapeLabel(labels[i])).append("\"");
  }
  if (!extra_name.empty()) {
    if (!pairs.empty())
      pairs += ',';
    pairs.append(extra_name).append("=\"").append(extra_value).append("\"");
  }
  if (!pairs.empty())
    out.append("{").append(pairs).append("}");
  out.append(" ").append(FormatValue(value)).append("\n");
}

// --- TCounter -----------------------------------------------------------------

void TCounter::Add(const TLabels& labels, double amount) {
  const TLabels key = fit(labels, m_label_names.size());
  {
    // Most calls find an existing series. The shared lock lets them proceed in parallel, and
    // atomic_add makes the update itself safe.
    std::shared_lock lock(m_mutex);
    if (auto it = m_series.find(key); it != m_series.end()) {
      atomic_add(*it->second, amount);
      return;
    }
  }
  // Another thread may create the series between the two locks. operator[] then returns that
  // series, and the null check builds a new one only once.
  std::unique_lock lock(m_mutex);
  auto& slot = m_series[key];
  if (!slot)
    slot = std::make_unique<std::atomic<double>>(0.0);
  atomic_add(*slot, amount);
}

double TCounter::Value(const TLabels& labels) const {
  std::shared_lock lock(m_mutex);
  const auto it = m_series.find(fit(labels, m_label_names.size()));
  return it == m_series.end() ? 0 : it->second->load();
}

void TCounter::Render(std::string& out) const {
  RenderHeader(out, "counter");
  std::shared_lock lock(m_mutex);
  for (const auto& [labels, value] : m_series)
    RenderLine(out, m_name, labels, value->load());
}

// --- THistogram ---------------------------------------------------------------

THistogram::THistogram(std::string name, std::string help, std::vector<std::string> label_names,
                       std::vector<double> bounds)
    : TFamily(std::move(name), std::move(help), std::move(label_names)),
      m_bounds(std::move(bounds)) {}

void THistogram::Observe(const TLabels& labels, double value) {
  const TLabels key = fit(labels, m_label_names.size());
  TSeries* series = nullptr;
  {
    std::shared_lock lock(m_mutex);
    if (auto it = m_series.find(key); it != m_series.end())
      series = it->second.get();
  }
  // Uses the same two-step lookup as TCounter::Add. The pointer stays usable after the map lock is
  // released because the map owns each series through a unique_ptr and no code here erases one.
  if (!series) {
    std::unique_lock lock(m_mutex);
    auto& slot = m_series[key];
    if (!slot) {
      slot = std::make_unique<TSeries>();
      slot->buckets.assign(m_bounds.size(), 0);
    }
    series = slot.get();
  }
  std::lock_guard lock(series->mutex);
  // Counts the value only in the first bucket whose bound is at or above it. With bounds {0.1, 1},
  // 0.5 goes to the second bucket and 2 to none, but count and sum still include it.
  for (std::size_t i = 0; i < m_bounds.size(); ++i) {
    if (value <= m_bounds[i]) {
      ++series->buckets[i];
      break;
    }
  }
  ++series->count;
  series->sum += value;
}

void THistogram::Render(std::string& out) const {
  RenderHeader(out, "histogram");
  std::shared_lock lock(m_mutex);
  for (const auto& [labels, series] : m_series) {
    std::vector<std::uint64_t> buckets;
    std::uint64_t count = 0;
    double sum = 0;
    {
      // Copies the series under its lock so that its bucket, sum and count lines agree, then
      // formats them without holding the lock.
      std::lock_guard series_lock(series->mutex);
      buckets = series->buckets;
      count = series->count;
      sum = series->sum;
    }
    // Stored buckets hold one range each and are summed here. Stored {2,3} plus one value above
    // every bound renders le=0.1 as 2, le=1 as 5 and +Inf as the count, 6.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < m_bounds.size(); ++i) {
      cumulative += buckets[i];
      RenderLine(out, m_name + "_bucket", labels, static_cast<double>(cumulative), "le",
                 FormatValue(m_bounds[i]));
    }
    RenderLine(out, m_name + "_bucket", labels, static_cast<double>(count), "le", "+Inf");
    RenderLine(out, m_name + "_sum", labels, sum);
    RenderLine(out, m_name + "_count", labels, static_cast<double>(count));
  }
}

// --- TGaugeFunction -----------------------------------------------------------

TGaugeFunction::TGaugeFunction(std::string name, std::string help,
                               std::vector<std::string> label_names,
                               std::function<std::vector<TSample>()> collect)
    : TFamily(std::move(name), std::move(help), std::move(label_names)),
      m_collect(std::move(collect)) {}

void TGaugeFunction::Render(std::string& out) const {
  RenderHeader(out, "gauge");
  // Fits and sorts the callback's samples like stored series; two samples with the same fitted
  // labels keep the later value.
  std::map<TLabels, double> sorted;
  for (auto& sample : m_collect())
    sorted[fit(sample.labels, m_label_names.size())] = sample.value;
  for (const auto& [labels, value] : sorted)
    RenderLine(out, m_name, labels, value);
}

// --- TRegistry ----------------------------------------------------------------

template <class T, class... Args> T& TRegistry::Add(const std::string& name, Args&&... args) {
  std::lock_guard lock(m_mutex);
  // A new name builds the family from these arguments. A known name ignores them and returns the
  // kept family, provided its type matches.
  auto& slot = m_families[name];
  if (!slot)
    slot = std::make_unique<T>(name, std::forward<Args>(args)...);
  auto* family = dynamic_cast<T*>(slot.get());
  if (!family)
    throw std::logic_error("metric " + name + " registered with another type");
  return *family;
}

TCounter& TRegistry::Counter(const std::string& name, const std::string& help,
                             std::vector<std::string> label_names) {
  return Add<TCounter>(name, help, std::move(label_names));
}

THistogram& TRegistry::Histogram(const std::string& name, const std::string& help,
                                 std::vector<std::string> label_names, std::vector<double> bounds) {
  return Add<THistogram>(name, help, std::move(label_names), std::move(bounds));
}

TGaugeFunction& TRegistry::GaugeFunction(const std::string& name, const std::string& help,
                                         std::vector<std::string> label_names,
                                         std::function<std::vector<TSample>()> collect) {
  return Add<TGaugeFunction>(name, help, std::move(label_names), std::move(collect));
}

std::string TRegistry::Render() const {
  std::string out;
  // The registry lock is held while every family renders, including the gauge callbacks, so
  // registering a family waits for the render to finish.
  std::lock_guard lock(m_mutex);
  for (const auto& [_, family] : m_families)
    family->Render(out);
  return out;
}

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

} // namespace util::metrics
