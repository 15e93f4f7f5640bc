/*
 * Tests SettingsFromXml and SettingsToXml directly on strings. importError turns an
 * xml_parser_error into its bare message. elementDepth counts the element levels of an imported
 * tree, skipping the attribute and comment children that the property tree adds. The tests check
 * that the limit of 256 element levels is counted as the parser reads the text, and that tags
 * inside comments, CDATA, attribute values and the DOCTYPE are not counted. They also check that
 * every accepted file exports to text that imports to the same tree, while NUL characters, stray
 * top-level text and names standing for the parser's reserved keys are refused.
 */
#include "config/SettingsXml.h"

#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace xml = boost::property_tree::xml_parser;

// The import's message, or "" when it imported.
std::string importError(const std::string& text)
{
    // Only xml_parser_error is caught, so any other exception escapes and fails the test.
    try {
        SettingsFromXml(text);
    } catch (const xml::xml_parser_error& error) {
        // message() is the error text without the file and line that what() adds, so the expected
        // texts below carry no path.
        return error.message();
    }
    return "";
}

// A leaf counts 0, and each element counts one more than its deepest child. For a tree holding
// <a><b/></a>, b gives 1 and a gives 2.
std::size_t elementDepth(const SettingsTree& tree)
{
    std::size_t deepest = 0;
    for (const auto& [name, child] : tree)
        if (name != xml::xmlattr<std::string>() && name != xml::xmlcomment<std::string>())
            deepest = std::max(deepest, elementDepth(child) + 1);
    return deepest;
}

std::string repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

} // namespace

// 255 openers plus the <b/> inside make 256 levels, which is accepted. 256 openers plus <b/> make
// 257, which is refused, as are 257 and 300 bare openers. The before text puts a BOM or prolog
// ahead of the first element.
TEST(SettingsXml, NestingIsCountedAsTheReaderReadsItWhateverTheNamesHold)
{
    const struct {
        const char* before; // ahead of the first level
        const char* open;   // one level
        const char* close;
    } forms[] = {
        {"", "<a>", "</a>"},
        // The reader takes quotes and '<' as characters of element names.
        {"", "<a\">", "</a\">"},
        {"", "<a'>", "</a>"},
        {"", "<a<b>", "</a<b>"},
        {"", "<a\"=\"\">", "</a>"},
        // ... and of attribute names.
        {"", "<a b\"=\"\">", "</a>"},
        {"", "<a b'=''>", "</a>"},
        {"", "<a x='\"' y=\"'\">", "</a>"},
        {"", "<a x=\">\" y = '/>'>", "</a >"},
        // What comes before the first element does not hide the levels.
        {"\xEF\xBB\xBF", "<a>", "</a>"},
        {"<!DOCTYPE r [<!ENTITY e \">\"> [<!-- ] -->]]>", "<a>", "</a>"},
        {"<?pi ?><!-- --><!x>", "<a\">", "</a>"},
    };
    for (const auto& form : forms) {
        // The <a> inside the processing instruction, the comment and the CDATA must not add
        // levels. Only <b/> does.
        const std::string inside = "<?pi <a> ?><!-- <a> --><![CDATA[<a>]]><b/>";
        const std::string atTheLimit = form.before + repeated(form.open, 255) + inside + repeated(form.close, 255);
        SettingsTree imported;
        EXPECT_NO_THROW(imported = SettingsFromXml(atTheLimit)) << form.open;
        EXPECT_EQ(elementDepth(imported), 256u) << form.open;
        // The empty element inside is the 257th level.
        const std::string pastTheLimit = form.before + repeated(form.open, 256) + inside + repeated(form.close, 256);
        EXPECT_EQ(importError(pastTheLimit), "elements nested too deep") << form.open;
        for (const int levels : {257, 300}) {
            const std::string deeper = form.before + repeated(form.open, levels) + repeated(form.close, levels);
            EXPECT_EQ(importError(deeper), "elements nested too deep") << form.open << " " << levels;
        }
    }
}

// 300 openers are hidden in places the parser reads as text or never reaches. Each file must
// import at depth 1, which is the single k.
TEST(SettingsXml, TagsTheReaderTakesAsTextAreNotCounted)
{
    const std::string hidden = repeated("<a>", 300);
    const std::string files[] = {
        // A comment and a processing instruction end only after their openers.
        "<k><!-->" + hidden + "--></k>",
        "<k><?>" + hidden + "?></k>",
        "<k><![CDATA[" + hidden + "]]></k>",
        "<k x='" + hidden + "'/>",
        "<!DOCTYPE k [<!ENTITY e \">\">" + hidden + "]><k/>",
        // The reader stops at a NUL between elements.
        std::string("<k/>") + '\0' + hidden,
    };
    for (const std::string& file : files) {
        SettingsTree imported;
        EXPECT_NO_THROW(imported = SettingsFromXml(file)) << file;
        EXPECT_EQ(elementDepth(imported), 1u) << file;
    }
}

// A refusal must match its message exactly. An accepted file must export to XML that imports
// without error and equals the first import, so names such as a" or _x003C_x, whitespace-only text
// and character references survive a second pass.
TEST(SettingsXml, WhatImportsExportsToATextThatImportsTheSameAndTheRestIsRefused)
{
    const struct {
        std::string file;
        const char* refusal; // "" when it imports
    } cases[] = {
        {"<k>&#0;</k>", "NUL character in the text of \"k\""},
        {"<k>a&#x0;b</k>", "NUL character in the text of \"k\""},
        {"<r><k x=\"&#0;\"/></r>", "NUL character in the text of \"x\""},
        {"<![CDATA[x]]>", "text outside any element"},
        {"<k/><![CDATA[ ]]>", "text outside any element"},
        {"<_x003C_xmlattr_x003E_>v</_x003C_xmlattr_x003E_>",
         "name \"_x003C_xmlattr_x003E_\" stands for the XML format's own \"<xmlattr>\""},
        {"<k _x003C_xmlcomment_x003E_=\"c\"/>",
         "name \"_x003C_xmlcomment_x003E_\" stands for the XML format's own \"<xmlcomment>\""},
        {"<k><_x003c_xmltext_x003e_>t</_x003c_xmltext_x003e_></k>",
         "name \"_x003c_xmltext_x003e_\" stands for the XML format's own \"<xmltext>\""},
        {"<k>&#1;&#60;&amp;&#x20AC;&#32;</k>", ""},
        {"<![CDATA[]]><k><![CDATA[<x>]]>text</k>", ""},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE k><k/>", ""},
        {"<!-- a- --><k x=\"1\" y='&apos;\"'>a<!--c-->b<j/> </k>", ""},
        {"<a\">1</a\"><_x003C_x>2</_x003C_x><_x005F_x003C_xmlattr_x003E_/>", ""},
        {"<k>   </k><k>\r\n\t</k>", ""},
        {std::string("<k/>\0<", 6), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importError(c.file), c.refusal) << c.file;
        // *c.refusal is non-zero for any non-empty message, so refused files skip the round trip.
        if (*c.refusal)
            continue;
        const SettingsTree imported = SettingsFromXml(c.file);
        const std::string exported = SettingsToXml(imported);
        EXPECT_EQ(importError(exported), "") << exported;
        EXPECT_EQ(SettingsFromXml(exported), imported) << c.file << "\n" << exported;
    }
}
