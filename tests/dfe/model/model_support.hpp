#pragma once
// Helpers of the model tests: schema validation with xmllint and a
// formatting-blind element-by-element comparison of two documents.

#include <string>
#include <vector>

namespace model_test {

struct Validation {
  bool ok = false;
  std::string message;
};

// xmllint --schema <schemas>/<schema> over `xml`.
Validation validate(const std::string& xml, const std::string& schema);

// The content of the element `name` (first occurrence) as a standalone
// document in `ns` (used to validate infModal's content with the modal schema).
std::string extract_element(const std::string& xml, const std::string& name, const std::string& ns);

// The whole document in Canonical XML 1.0 (libxml2's C14N, without
// comments); empty when it does not parse.
std::string canonical(const std::string& xml);

// Leaf elements under the first element named `root` of `xml`, each as
// "path=value" with values normalised the way the writer normalises them.
std::vector<std::string> leaves(const std::string& xml, const std::string& root);

// Differences between the leaves of `input` and of `output` (sorted lists):
// what the input has and the output lacks, and the reverse. An optional zero
// amount left out by the writer is not a difference, nor a leaf containing one
// of the `ignore` texts.
std::vector<std::string> differences(const std::string& input, const std::string& output, const std::string& root,
                                     const std::vector<std::string>& ignore = {});

} // namespace model_test
