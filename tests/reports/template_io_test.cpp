/*
 * Loads report templates from text, binary and enciphered bytes, saves them again and compares
 * what comes back. Saved text is the common yardstick, so a report that went through either form
 * must save to the same text. Where the typed model doesn't show enough, the tests look at the
 * object tree, from reportToTree or by parsing saved text with core::readTextStream, to see
 * property order and unknown content. Tests that expect a failure call loadTemplate or
 * loadEncipheredTemplate, whose result carries ok() and error(). The property tests at the end go
 * through the by-name table that loading and saving must agree with.
 */
#include "core/streams/text_stream.h"
#include "reports/model/class_registry.h"
#include "tests/reports/report_fixture.h"

#include <gtest/gtest.h>

namespace qv::reports::test {
namespace {

// Stores nine label properties, five of them at the class default: Visible, the three Font values
// and mmLeft. The other four have to survive a save, so a changed default in the model changes
// what the test using this text expects.
constexpr std::string_view kLabelWithDefaults = R"(object ppReport1: TppReport
  object ppDetailBand1: TppDetailBand
    mmHeight = 5000
    object ppLabel1: TppLabel
      UserName = 'Label1'
      Visible = True
      Font.Name = 'Arial'
      Font.Size = 10
      Font.Style = []
      Caption = 'Hello'
      Transparent = True
      mmLeft = 0
      mmWidth = 20000
    end
  end
end
)";

TEST(TemplateRoundTrip, TextAndBinaryFormsGiveTheSameTemplateBack) {
    for (const char* file : {"customer_list.rtm", "invoice.rtm", "binary_grouped_list.rtm", "columns_breaking_memo.rtm"}) {
        SCOPED_TRACE(file);
        // The file's own bytes are not compared with the saved ones, since saving drops default
        // values. The first load gives the report from which both reference forms are saved.
        const auto report = loadReport(templateText(file));
        const std::string text = saveTemplate(*report, TemplateForm::Text);
        const std::string binary = saveTemplate(*report, TemplateForm::Binary);
        EXPECT_EQ(binary.substr(0, 4), "TPF0");
        const auto fromText = loadReport(text);
        const auto fromBinary = loadReport(binary);
        EXPECT_EQ(saveTemplate(*fromText, TemplateForm::Text), text);
        // Crossing from binary to text shows a value that the binary form lost or altered, which a
        // binary to binary comparison alone could miss.
        EXPECT_EQ(saveTemplate(*fromBinary, TemplateForm::Text), text);
        EXPECT_EQ(saveTemplate(*fromBinary, TemplateForm::Binary), binary);
    }
}

TEST(TemplateRoundTrip, ClassDefaultsAreLeftOutAndTheRestKeepsStreamOrder) {
    const auto report = loadReport(kLabelWithDefaults);
    const auto tree = reportToTree(*report);
    const auto& label = tree.root.children.at(0).children.at(0);
    std::vector<std::string> names;
    for (const auto& p : label.properties) names.push_back(p.name);
    // The order is that of the template text, with the defaults taken out from between: UserName,
    // then Caption after four dropped properties, then mmWidth after mmLeft.
    EXPECT_EQ(names, (std::vector<std::string>{"UserName", "Caption", "Transparent", "mmWidth"}));
}

TEST(TemplateRoundTrip, UnknownPropertiesObjectsAndEventsAreKeptInPlace) {
    const std::string text = R"(object ppReport1: TppReport
  Units = utMillimeters
  NewerSetting = 'x'
  object raCodeModule1: TraCodeModule
    ProgramStream = {0102}
  end
  object ppDetailBand1: TppDetailBand
    BeforePrint = ppDetailBand1BeforePrint
    mmHeight = 5000
    object ppLabel1: TppLabel
      Caption = 'A'
      Visible = 5
      OnPrint = PrintCheck
      TextAlignment = taCentered
    end
  end
end
)";
    const auto report = loadReport(text);
    // The band is child 1 because the code module before it, though of an unknown class, keeps its
    // place as child 0. The cast relies on the label being a Component.
    const auto& label = static_cast<const Component&>(*report->children.at(1)->children.at(0));
    EXPECT_EQ(label.onPrint, "PrintCheck");
    // The stored 5 is a number where a boolean belongs, so the member stays at its default of
    // true. The saved names checked below still include Visible, although a true boolean would
    // have been left out as a default.
    EXPECT_TRUE(label.visible) << "a value of the wrong kind is kept, not applied";
    EXPECT_EQ(report->children.at(0)->classId(), ClassId::Unknown);
    const auto again = core::readTextStream(saveTemplate(*report, TemplateForm::Text));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->root.properties.at(1).name, "NewerSetting");
    EXPECT_EQ(again->root.children.at(0).className, "TraCodeModule");
    // The hex block {0102} comes back as two raw bytes, not as its four digits.
    EXPECT_EQ(again->root.children.at(0).properties.at(0).value.text, std::string("\x01\x02", 2));
    const auto& l = again->root.children.at(1).children.at(0);
    std::vector<std::string> names;
    for (const auto& p : l.properties) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Caption", "Visible", "OnPrint", "TextAlignment"}));
    EXPECT_EQ(again->root.children.at(1).properties.at(0).name, "BeforePrint");
}

TEST(TemplateRoundTrip, EncipheredTemplatesReadOnlyUnderTheirPhrase) {
    const auto report = loadReport(templateText("customer_list.rtm"));
    const std::string rcy = saveEncipheredTemplate(*report, TemplateForm::Binary, "orders");
    // Both plain forms spell out class names, so finding this one would mean that the content was
    // written unenciphered.
    EXPECT_EQ(rcy.find("TppReport"), std::string::npos);
    auto back = loadEncipheredTemplate(rcy, "orders");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(saveTemplate(**back, TemplateForm::Text), saveTemplate(*report, TemplateForm::Text));
    auto wrong = loadEncipheredTemplate(rcy, "invoices");
    ASSERT_FALSE(wrong.ok());
    // A wrong phrase must be reported as such, not as some parse error from the garbled bytes.
    EXPECT_NE(wrong.error().find("phrase"), std::string::npos);
}

TEST(TemplateLoad, DamagedOrForeignTemplatesFailWithAMessage) {
    std::string nested = "object ppReport1: TppReport\n";
    std::string closing;
    // One level more than the limit. Each level is a band, a subreport in it and a child report in
    // that, so it opens three objects and adds three ends to the closing text.
    for (int i = 0; i < kMaxReportNesting + 1; ++i) {
        nested += "object b" + std::to_string(i) + ": TppDetailBand\nobject s" + std::to_string(i) +
                  ": TppSubReport\nobject c" + std::to_string(i) + ": TppChildReport\n";
        closing += "end\nend\nend\n";
    }
    nested += closing + "end\n";
    // An empty error accepts any message, but there must be one. The TPF0 case is cut by its
    // length of 22: the signature takes 4 bytes, the class name with its length byte 10 and the
    // next length byte 1, which leaves 7 of the 8 characters promised for the object name.
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"object Form1: TForm\nend\n", "not a report"},
        {"object ppReport1: TppReport\n  Units = \n", ""},
        {std::string("TPF0\x09TppReport\x08ppReport", 22), ""},
        {"", ""},
        {nested, "nested deeper"},
    };
    for (const auto& c : cases) {
        auto loaded = loadTemplate(c.bytes);
        // Only the first 40 bytes are shown, as the nested case is very long.
        EXPECT_FALSE(loaded.ok()) << c.bytes.substr(0, 40);
        EXPECT_FALSE(loaded.error().empty());
        if (!c.error.empty()) {
            EXPECT_NE(loaded.error().find(c.error), std::string::npos) << loaded.error();
        }
    }
}

TEST(TemplateLoad, SubReportsUpToTheNestingLimitLoad) {
    std::string nested = "object ppReport1: TppReport\n";
    std::string closing;
    // Exactly the limit. Together with the failing case of one level more, this pins the boundary
    // from both sides.
    for (int i = 0; i < kMaxReportNesting; ++i) {
        nested += "object b" + std::to_string(i) + ": TppDetailBand\nobject s" + std::to_string(i) +
                  ": TppSubReport\nobject c" + std::to_string(i) + ": TppChildReport\n";
        closing += "end\nend\nend\n";
    }
    EXPECT_TRUE(loadTemplate(nested + closing + "end\n").ok());
}

// One case per kind of property row: the stored text, the value read back by name (any
// case), and that it survives a save.
TEST(PropertyTable, EveryKindReadsByNameAndRoundTrips) {
    // Each stored value must differ from its class default. A default would be left out on saving,
    // and the lookup in the saved tree would then find nothing.
    const struct {
        const char* className;
        const char* property;
        const char* stored;
    } cases[] = {
        {"TppLabel", "mmLeft", "12700"},
        {"TppLabel", "Visible", "False"},
        {"TppLine", "Weight", "1.5"},
        {"TppLabel", "Caption", "'Total #1'"},
        {"TppLabel", "Alignment", "taCenter"},
        {"TppLabel", "Font.Style", "[fsBold, fsUnderline]"},
        {"TppLabel", "Font.Color", "clRed"},
        {"TppLabel", "Color", "16711680"},
        {"TppLabel", "Font.Charset", "ANSI_CHARSET"},
        {"TppDBText", "DataPipeline", "plCustomer"},
        {"TppLabel", "OnPrint", "PrintCheck"},
        {"TppMemo", "Lines.Strings", "(\n'one'\n'two')"},
        {"TppImage", "Picture.Data", "{07544269746D6170}"},
        {"TppDBCalc", "DBCalcType", "dcAverage"},
        {"TppSystemVariable", "VarType", "vtPageNoDesc"},
        {"TppShape", "Shape", "stRoundRect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + "." + c.property);
        const std::string text = std::string("object ppReport1: TppReport\nobject ppDetailBand1: TppDetailBand\nobject X: ") +
                                 c.className + "\n" + c.property + " = " + c.stored + "\nend\nend\nend\n";
        const auto report = loadReport(text);
        const ReportObject& x = *report->children.at(0)->children.at(0);
        // Unknown properties survive a save as well, so without this check a property missing from
        // the table could look as if it round-tripped.
        ASSERT_TRUE(x.properties().find(c.property)) << "no row";
        std::string upper = c.property;
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const auto value = x.property(upper);
        ASSERT_TRUE(value.has_value());
        EXPECT_NE(*value, classDefaults(x.classId()).property(c.property).value());
        const auto again = core::readTextStream(saveTemplate(*report, TemplateForm::Text));
        ASSERT_TRUE(again.ok());
        // Only the presence in the saved text is checked here; the value itself is compared after
        // the binary reload below.
        const auto* stored = again->root.children.at(0).children.at(0).property(c.property);
        ASSERT_NE(stored, nullptr);
        auto reloaded = loadReport(saveTemplate(*report, TemplateForm::Binary));
        EXPECT_EQ(reloaded->children.at(0)->children.at(0)->property(c.property), value);
    }
}

TEST(PropertyTable, PositionsReadAndSetInTheReportsUnits) {
    const auto report = loadReport(
        "object ppReport1: TppReport\nUnits = utMillimeters\nobject ppDetailBand1: TppDetailBand\n"
        "object ppLabel1: TppLabel\nmmLeft = 25400\nend\nend\nend\n");
    auto& label = static_cast<Component&>(*report->children.at(0)->children.at(0));
    // The stored mmLeft counts thousandths of a millimetre, so 25400 reads as 25.4. Changing the
    // report's units below leaves it alone and only changes how Left reads: 1 inch, or 96 screen
    // pixels.
    EXPECT_DOUBLE_EQ(label.property("Left")->number(), 25.4);
    report->units = Units::utInches;
    EXPECT_DOUBLE_EQ(label.property("Left")->number(), 1.0);
    report->units = Units::utScreenPixels;
    EXPECT_DOUBLE_EQ(label.property("Left")->number(), 96.0);
    // The units are still screen pixels here: 48 of 96 per inch is half an inch, 12.7 mm, stored
    // as 12700. The lower-case name also shows that setting ignores case.
    ASSERT_EQ(label.setProperty("width", core::StreamValue::ofExtended(48)), SetOutcome::Ok);
    EXPECT_EQ(label.width, 12700);
    EXPECT_FALSE(label.properties().find("Left")->stored);
}

}  // namespace
}  // namespace qv::reports::test
