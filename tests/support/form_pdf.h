// The interactive form the form tests share, made at test time by reportlab's AcroForm support (python3 with
// reportlab must be installed). Page 1 holds one field of every kind reportlab makes:
//   name      text, tooltip "Your name", value "Ann", 72..272 x 700..720
//   notes     text, multi-line, 72..272 x 620..680
//   secret    text, password, 72..272 x 580..600
//   agree     check box, off, 72..92 x 540..560
//   choice    three radio buttons a, b (on), c at x 72, 102, 132, y 500..520
//   fruit     drop-down Apple/Banana/Cherry, value Banana, 72..192 x 460..480
//   picked    editable drop-down Apple/Banana, value Apple, 400..520 x 460..480
//   colors    list Red/Green/Blue, value Green, 72..192 x 380..440
//   fixed     text, read-only, value "Locked", 72..272 x 340..360
// The second page depends on the layout asked for.
#pragma once

#include <filesystem>

namespace vantle::testing {

enum class FormLayout {
    // One page.
    OnePage,
    // A second page with one list of 20000 options ("many", 72..192 x 72..672).
    ManyOptions,
    // A second page of three empty text fields: "street" 300..450 x 81.5..101.5, "city" 72..222 x 80..100
    // and "zip" 20..70 x 70..90, and a read-only "country" 300..450 x 40..60.
    TwoPages,
};

// Writes the form to path; fails the test when reportlab cannot make it.
void WriteFormPdf(const std::filesystem::path& path, FormLayout layout = FormLayout::OnePage);

}  // namespace vantle::testing
