/*
 * Tests the FRAM field and block helpers against the simulated modem. It checks that only fields
 * the user changed are written, that an Abort answer ends a write run or a read run, and that a
 * block which was never read is not written.
 */
#include "dialogs/FramBlock.h"
#include "dialogs/FramFields.h"
#include "tests/dialogs/DialogTestEnv.h"

namespace {

using dialogs::FramField;
using dialogs::FramFields;
using dialogtest::DialogTest;
using platform::BoxAnswer;

class FramFieldsTest : public DialogTest { };

// A field at address with the range -10 to 10 and the default 1.
FramField Float(std::uint16_t address)
{
    FramField field;
    field.address = address;
    field.minimum = -10;
    field.maximum = 10;
    field.defaultValue = 1;
    return field;
}

TEST_F(FramFieldsTest, AnAbortedWriteStopsOrContinuesByPolicy)
{
    for (const auto policy : {FramFields::OnAbort::Stop, FramFields::OnAbort::Continue}) {
        FramFields fields;
        fields.Add(Float(1280));
        fields.Add(Float(1284));
        fields.Add(Float(1288));
        fields.SetByUser(0, 2);
        fields.SetByUser(2, 3);
        // 1288 starts at 0 so a write of 3 shows; the failure at 1280 brings a box that is
        // answered Abort.
        SetFramFloat(1288, 0);
        FailFram(1280, true);
        ui.answerNextBox(BoxAnswer::Abort);
        const auto report = fields.WriteDirty(modem, {}, policy);
        const bool stop = policy == FramFields::OnAbort::Stop;
        EXPECT_TRUE(report.aborted);
        EXPECT_EQ(report.written, stop ? 1 : 2);
        EXPECT_EQ(report.failed, 1);
        // Stop leaves the third field's 0; Continue still writes its 3.
        EXPECT_EQ(FramFloat(1288), stop ? 0.0f : 3.0f);
        EXPECT_FALSE(fields[1].dirty) << "an untouched field is never written";
    }
}

TEST_F(FramFieldsTest, ReadsMarkWhatTheyGotAndAnAbortEndsThem)
{
    FramFields fields;
    fields.Add(Float(1280));
    fields.Add(Float(1284));
    fields.Add(Float(1288));
    SetFramFloat(1280, 20); // out of range: default
    FailFram(1284);
    ui.answerNextBox(BoxAnswer::Abort);
    // Abort after the failed read at 1284 ends the run, so 1288 is never requested.
    EXPECT_EQ(fields.Read(modem), ModemData::Aborted);
    EXPECT_EQ(fields[0].value, 1.0);
    EXPECT_TRUE(fields[0].readOk);
    EXPECT_FALSE(fields[1].readOk);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"R1280/4", "R1284/4"}));
}

TEST_F(FramFieldsTest, AnUnreadBlockIsNeverWritten)
{
    dialogs::FramBlock block(168, 32);
    FailFram(168);
    EXPECT_NE(block.Read(modem, dialogs::FramBlock::OnReadFailure::Silent), 0);
    // The failed read leaves the block empty: Write refuses with NotRead and Word throws.
    EXPECT_EQ(block.Write(modem), dialogs::FramBlock::NotRead);
    EXPECT_THROW(block.Word(31), std::out_of_range);
    EXPECT_EQ(Requests(), std::vector<std::string>{"R168/32"});
}

} // namespace
