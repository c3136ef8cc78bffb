/*
 * Checks how PdfFieldTree walks a PDF form's field tree and looks up inherited entries, using
 * small documents built in memory. FormDocument puts the field objects after three fixed ones, so
 * the first is object 4, and the references in the test strings count on that. Walk opens such a
 * document and flattens the nodes to strings that a table can list, while Chain makes trees of a
 * chosen depth. The tests then cover names and order, the refusal of loops and deep nesting, and
 * the climb through Parent.
 */
#include "engine/writing/pdf_field_tree.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/errors.h"
#include "engine/writing/writing_test_support.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;

// A one-page document whose catalog has the form; the field objects are numbered from 4.
std::string FormDocument(const std::string& form, const std::vector<std::string>& fields) {
    HandMadePdf pdf;
    // The form text is pasted in raw, so it may be a dictionary or a reference such as 7 0 R; an
    // empty one leaves out AcroForm altogether.
    pdf.objects = {"<</Type /Catalog/Pages 2 0 R" + (form.empty() ? "" : "/AcroForm " + form) + ">>",
                   "<</Type /Pages/Kids [3 0 R]/Count 1>>",
                   "<</Type /Page/Parent 2 0 R/MediaBox [0 0 300 300]>>"};
    pdf.objects.insert(pdf.objects.end(), fields.begin(), fields.end());
    return pdf.Build();
}

// Each node as "name@number", or "name@direct" for one written into its parent.
std::vector<std::string> Walk(const std::string& document) {
    PdfFile file(ToBytes(document), std::nullopt);
    std::vector<std::string> nodes;
    for (const PdfFieldNode& node : PdfFieldTree::Nodes(file))
        nodes.push_back(node.Name + "@" +
                        (node.Reference ? std::to_string(node.Reference->Number) : "direct"));
    return nodes;
}

// A chain of nodes, each the only kid of the one before; the top one at depth 0.
std::string Chain(int nodes) {
    std::vector<std::string> fields;
    // Node i is object i + 4 and its kid is i + 5, so Chain(3) links 4 to 5 to 6 and the last has
    // no Kids.
    for (int i = 0; i < nodes; ++i)
        fields.push_back("<</T (n)" + (i + 1 < nodes ? "/Kids [" + std::to_string(i + 5) + " 0 R]" : "") +
                         ">>");
    return FormDocument("<</Fields [4 0 R]>>", fields);
}

TEST(PdfFieldTree, TheWalkNamesEveryNodeOnceInDocumentOrder) {
    struct Case {
        const char* what;
        std::string form;
        std::vector<std::string> fields;
        std::vector<std::string> nodes;
    };
    // In the repeated-node case object 6 is first met under object 4, which fixes its name as a.c;
    // the later listing under b adds nothing. In the indirect case 7 leads to the form, 8 to its
    // Fields array and 5 to the Kids of a.
    const Case cases[] = {
        {"kids are named below their parent; a widget without T carries its parent's name",
         "<</Fields [4 0 R]>>",
         {"<</T (a)/Kids [5 0 R 6 0 R]>>", "<</T (b)/Parent 4 0 R>>", "<</Parent 4 0 R>>"},
         {"a@4", "a.b@5", "a@6"}},
        {"a node before its kids, kids before the next field",
         "<</Fields [4 0 R 7 0 R]>>",
         {"<</T (a)/Kids [5 0 R]>>", "<</T (b)/Kids [6 0 R]>>", "<</T (c)>>", "<</T (d)>>"},
         {"a@4", "a.b@5", "a.b.c@6", "d@7"}},
        {"dictionaries written directly are nodes without a reference",
         "<</Fields [4 0 R <</T (d)/Kids [<</T (e)>>]>>]>>",
         {"<</T (x)>>"},
         {"x@4", "d@direct", "d.e@direct"}},
        {"elements that are no dictionary are skipped",
         "<</Fields [4 0 R 40 0 R (text) 5 0 R null]>>",
         {"<</T (a)>>", "[1 2]"},
         {"a@4"}},
        {"a top node without T has no name, and its kids none above theirs",
         "<</Fields [4 0 R]>>",
         {"<</Kids [5 0 R]>>", "<</T (b)>>"},
         {"@4", "b@5"}},
        {"T is a text string; a T that is no string gives no name of its own",
         "<</Fields [4 0 R]>>",
         {"<</T <FEFF00E9>/Kids [5 0 R]>>", "<</T /name>>"},
         {"\xC3\xA9@4", "\xC3\xA9@5"}},
        {"a node listed again, at the top or under another parent, is walked once",
         "<</Fields [4 0 R 5 0 R 4 0 R]>>",
         {"<</T (a)/Kids [6 0 R 6 0 R]>>", "<</T (b)/Kids [6 0 R]>>", "<</T (c)>>"},
         {"a@4", "a.c@6", "b@5"}},
        {"indirect form, Fields and Kids",
         "7 0 R",
         {"<</T (a)/Kids 5 0 R>>", "[6 0 R]", "<</T (b)>>", "<</Fields 8 0 R>>", "[4 0 R]"},
         {"a@4", "a.b@6"}},
        {"no Fields array", "<</Fields 4 0 R>>", {"<</T (a)>>"}, {}},
        {"no form", "", {"<</T (a)>>"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Walk(FormDocument(c.form, c.fields)), c.nodes) << c.what;

    // 32 levels below the top is the deepest node walked.
    EXPECT_EQ(Walk(Chain(PdfFieldTree::MaxDepth + 1)).size(), std::size_t{PdfFieldTree::MaxDepth + 1});
}

// A repeated node is an error only when it lies below itself; one met again elsewhere is skipped,
// as the test above shows.
TEST(PdfFieldTree, LoopsAndDeeperTreesAreRefusedAsInvalidData) {
    struct Case {
        const char* what;
        std::string document;
        const char* message;
    };
    const Case cases[] = {
        {"a node among its own kids", FormDocument("<</Fields [4 0 R]>>", {"<</T (a)/Kids [4 0 R]>>"}),
         "The form's field tree loops back on itself."},
        {"a loop through a grandchild",
         FormDocument("<</Fields [4 0 R]>>",
                      {"<</T (a)/Kids [5 0 R]>>", "<</T (b)/Kids [6 0 R]>>", "<</T (c)/Kids [4 0 R]>>"}),
         "The form's field tree loops back on itself."},
        {"one level deeper than the limit", Chain(PdfFieldTree::MaxDepth + 2),
         "The form's fields are nested too deeply."},
        {"thousands of levels", Chain(5000), "The form's fields are nested too deeply."},
    };
    for (const auto& c : cases) {
        // Opened outside the try block, so a failure to read the file cannot pass for a refusal of
        // the tree.
        PdfFile file(ToBytes(c.document), std::nullopt);
        try {
            PdfFieldTree::Nodes(file);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const InvalidDataException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(PdfFieldTree, InheritedEntriesComeFromTheNearestAncestor) {
    PdfFile file(ToBytes(FormDocument("<</Fields [4 0 R]>>",
                                      {"<</FT /Btn/Ff 49152/Kids [5 0 R]>>", "<</Parent 4 0 R/Kids [6 0 R]>>",
                                       "<</Parent 5 0 R/Ff 7 0 R>>", "3", "<</Parent 8 0 R>>"})),
                 std::nullopt);
    // Object 6 has no FT, nor has its parent 5, so the value comes from 4, two steps up. Its own
    // Ff hides the 49152 there and is a reference to object 7, which holds 3.
    auto widget = file.Dict(file.Get(6));
    EXPECT_EQ(PdfFieldTree::Inherited(file, widget, "FT")->ToString(), "/Btn");
    EXPECT_EQ(PdfFieldTree::Inherited(file, widget, "Ff")->ToString(), "3");  // its own, resolved
    // The climb ends at object 4, which has no Parent, and a key found nowhere gives a null
    // pointer.
    EXPECT_EQ(PdfFieldTree::Inherited(file, widget, "V"), nullptr);
    // A Parent chain that comes back to a node it passed.
    EXPECT_THROW(PdfFieldTree::Inherited(file, file.Dict(file.Get(8)), "FT"), InvalidDataException);
}

}  // namespace
}  // namespace vantle::pdfengine
