#pragma once
// Process-wide counters, gauges and histograms with labels, written out in the
// Prometheus text exposition format (version 0.0.4). Families are created once
// (usually in a function-local static) and live as long as the process; a
// series is created on its first use. Updating a series takes a shared lock to
// find it and an atomic or a per-series lock to change it, so many threads can
// record at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace util::metrics {

// Label values of one series, in the order of the family's label names.
using TLabels = std::vector<std::string>;

struct TSample {
  TLabels labels;
  double value = 0;
};

class TFamily {
public:
  TFamily(std::string name, std::string help, std::vector<std::string> label_names);
  virtual ~TFamily() = default;
  TFamily(const TFamily&) = delete;
  TFamily& operator=(const TFamily&) = delete;

  const std::string& Name() const { return m_name; }
  // Appends "# HELP", "# TYPE" and one line per series, series sorted by labels.
  virtual void Render(std::string& out) const = 0;

protected:
  void RenderHeader(std::string& out, std::string_view type) const;
  // `name`{labels} value, with `extra` ("le", "+Inf") added to the labels.
  void RenderLine(std::string& out, std::string_view name, const TLabels& labels, double value,
                  std::string_view extra_name = {}, std::string_view extra_value = {}) const;

  std::string m_name;
  std::string m_help;
  std::vector<std::string> m_label_names;
};

// A monotonically increasing count per label set.
class TCounter : public TFamily {
public:
  using TFamily::TFamily;
  // Adds `amount` (1 by default) to the series of `labels`, which must hold
  // one value per label name (extra values are dropped, missing ones empty).
  void Add(const TLabels& labels, double amount = 1);
  // The series' value; 0 when it was never added to.
  double Value(const TLabels& labels) const;
  void Render(std::string& out) const override;

private:
  mutable std::shared_mutex m_mutex;
  std::map<TLabels, std::unique_ptr<std::atomic<double>>> m_series;
};

// Observations counted into cumulative buckets, with their sum and count.
class THistogram : public TFamily {
public:
  // `bounds`: the upper bounds of the buckets, ascending; "+Inf" is implied.
  THistogram(std::string name, std::string help, std::vector<std::string> label_names,
             std::vector<double> bounds);
  void Observe(const TLabels& labels, double value);
  void Render(std::string& out) const override;

private:
  struct TSeries {
    std::mutex mutex;
    std::vector<std::uint64_t> buckets; // not cumulative; one per bound
    std::uint64_t count = 0;
    double sum = 0;
  };
  std::vector<double> m_bounds;
  mutable std::shared_mutex m_mutex;
  std::map<TLabels, std::unique_ptr<TSeries>> m_series;
};

// A value computed when the metrics are written (days left of something, say).
class TGaugeFunction : public TFamily {
public:
  TGaugeFunction(std::string name, std::string help, std::vector<std::string> label_names,
                 std::function<std::vector<TSample>()> collect);
  void Render(std::string& out) const override;

private:
  std::function<std::vector<TSample>()> m_collect;
};

class TRegistry {
public:
  // Registers a family under its name; a name already registered returns the
  // family kept under it (which must be of the same kind). Thread-safe.
  TCounter& Counter(const std::string& name, const std::string& help,
                    std::vector<std::string> label_names);
  THistogram& Histogram(const std::string& name, const std::string& help,
                        std::vector<std::string> label_names, std::vector<double> bounds);
  TGaugeFunction& GaugeFunction(const std::string& name, const std::string& help,
                                std::vector<std::string> label_names,
                                std::function<std::vector<TSample>()> collect);
  // Every family, sorted by name, in the text exposition format 0.0.4.
  std::string Render() const;

private:
  template <class T, class... Args> T& Add(const std::string& name, Args&&... args);

  mutable std::mutex m_mutex;
  std::map<std::string, std::unique_ptr<TFamily>> m_families;
};

// The process's registry.
TRegistry& Registry();

// The content type of TRegistry::Render's text.
inline constexpr std::string_view k_content_type = "text/plain; version=0.0.4; charset=utf-8";

// A label value or help text escaped as the format asks: backslash, double
// quote (label values only) and line feed.
std::string EscapeLabel(std::string_view value);
// A sample value: integers without a fraction, "+Inf", "-Inf", "NaN".
std::string FormatValue(double value);

} // namespace util::metrics
