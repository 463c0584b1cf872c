// The property document that the document-sized benchmarks share: groups of
// nested scalar values, an array of numbers and an encoded string each, as
// the helper object lays them out, about 10 MB of text in all.
#pragma once

#include <cstddef>
#include <string>

namespace qiv::bench {

constexpr size_t kPropertyDocumentBytes = size_t(10) << 20;

// Compact text of at least `bytes` bytes, ASCII only, with the root DOCUMENT.
std::string GeneratePropertyText(size_t bytes = kPropertyDocumentBytes);

// The same document as the helper object's GetXml gives it (its layout and
// line breaks, the declaration it writes): the bytes every subject reads, so
// that none of them gets an easier text than the others.
std::string SavedPropertyDocument(size_t bytes = kPropertyDocumentBytes);

}  // namespace qiv::bench
