/*
 * Makes the form PDF by passing an embedded Python script to the interpreter, which draws it with
 * reportlab. WriteFormPdf hands over the target path and, for a layout with a second page, a word
 * that selects it. The script runs through RunToolChecked, so a failure in Python fails the
 * calling test.
 */
#include "support/form_pdf.h"

#include <string>

#include "support/run_tool.h"

namespace vantle::testing {
namespace {

// Python reads the indentation, so top-level lines must stay at the left margin. Positions are in
// points from the bottom left corner: y=700 with height 20 reaches up to 720.
const char* const kFormScript = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
f = c.acroForm
f.textfield(name='name', tooltip='Your name', x=72, y=700, width=200, height=20, value='Ann')
f.textfield(name='notes', x=72, y=620, width=200, height=60, fieldFlags='multiline')
f.textfield(name='secret', x=72, y=580, width=200, height=20, fieldFlags='password')
f.checkbox(name='agree', x=72, y=540, size=20, checked=False)
for i, v in enumerate(['a', 'b', 'c']):
    f.radio(name='choice', value=v, selected=(v == 'b'), x=72 + 30 * i, y=500, size=20)
f.choice(name='fruit', value='Banana', options=['Apple', 'Banana', 'Cherry'], x=72, y=460, width=120, height=20)
f.choice(name='picked', value='Apple', options=['Apple', 'Banana'], x=400, y=460, width=120, height=20,
         fieldFlags='edit')
f.listbox(name='colors', value='Green', options=['Red', 'Green', 'Blue'], x=72, y=380, width=120, height=60)
f.textfield(name='fixed', x=72, y=340, width=200, height=20, value='Locked', fieldFlags='readOnly')
c.showPage()
layout = sys.argv[2] if len(sys.argv) > 2 else ''
if layout == 'many':
    f = c.acroForm
    f.listbox(name='many', value='o0', options=['o%d' % i for i in range(20000)], x=72, y=72, width=120, height=600)
    c.showPage()
elif layout == 'two':
    f = c.acroForm
    f.textfield(name='street', x=300, y=81.5, width=150, height=20)
    f.textfield(name='city', x=72, y=80, width=150, height=20)
    f.textfield(name='zip', x=20, y=70, width=50, height=20)
    f.textfield(name='country', x=300, y=40, width=150, height=20, value='Spain', fieldFlags='readOnly')
    c.showPage()
c.save()
)";

}  // namespace

void WriteFormPdf(const std::filesystem::path& path, FormLayout layout) {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // With -c, sys.argv[0] is "-c" itself, so the path arrives as sys.argv[1] and the layout word
    // as sys.argv[2].
    std::vector<std::string> arguments{python, "-c", kFormScript, path.string()};
    if (layout == FormLayout::ManyOptions) arguments.emplace_back("many");
    if (layout == FormLayout::TwoPages) arguments.emplace_back("two");
    RunToolChecked(arguments);
}

}  // namespace vantle::testing
