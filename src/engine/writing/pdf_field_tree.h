// The form's field tree, walked by one set of rules for every reader of it (the form editor, the incremental
// writer's field names, the signature validator).
//
// The walk starts at the AcroForm's Fields array and goes depth first, in array order, each node before its
// kids. A node is whatever a Fields or Kids element resolves to as a dictionary, by reference or written
// directly; anything else is skipped. A node with a text string T is named prefix + T, where the prefix is
// its parent's full name and a "." (nothing at the top); a node without T (a widget of its parent's field)
// carries its parent's full name. A node listed more than once is walked once. A node that is its own
// ancestor, or a node more than MaxDepth levels below the top, is hostile: the walk refuses the file with an
// InvalidDataException.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

struct PdfFieldNode {
    std::string Name;                           // the full name; empty when no node above gave one
    std::shared_ptr<PdfDictionary> Dictionary;  // never null
    std::shared_ptr<PdfReference> Reference;    // null for a node written directly into its parent's Kids
};

class PdfFieldTree {
public:
    static constexpr int MaxDepth = 32;

    // Every node of the file's field tree in walk order; empty without an AcroForm or a Fields array.
    static std::vector<PdfFieldNode> Nodes(PdfFile& file);

    // An inheritable entry of a field: the node's own value, else the nearest ancestor's along Parent
    // (resolved); null when none has it. Parent chains that loop or run deeper than MaxDepth are refused the
    // same way.
    static PdfObjectPtr Inherited(PdfFile& file, std::shared_ptr<PdfDictionary> node, std::string_view key);
};

}  // namespace vantle::pdfengine
