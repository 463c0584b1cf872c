/*
 * Gathers the document's optional interfaces into one value, where a failed query shows as a null
 * pointer rather than an error.
 */
#include "object/document_capabilities.h"

#include "object/child_scan.h"

namespace qiv {

DocumentCapabilities DocumentCapabilities::Of(IXMLDocument* document) noexcept
{
    DocumentCapabilities capabilities;
    capabilities.childLookup = ChildLookupOf(document);
    if (document && FAILED(document->QueryInterface(IidOf<IQivElementValue>(), capabilities.elementValue.PutVoid()))) {
        // Users test only the pointer, so a failed query must leave null.
        capabilities.elementValue.Reset();
    }
    return capabilities;
}

}  // namespace qiv
