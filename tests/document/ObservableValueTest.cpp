/*
 * Checks that ObservableValue<double> signals changed with the new and old values only on a real
 * change, and that NaN fires on every Set.
 */
#include "document/ObservableValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(ObservableValue, FiresWithNewAndOldValueOnlyWhenTheValueChanges)
{
    ObservableValue<double> value;
    std::vector<ValueEvent<double>> events;
    value.changed.connect([&](const ValueEvent<double>& e) { events.push_back(e); });

    value.Set(0.0);
    value.Set(2.5);
    value.Set(2.5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].newValue, 2.5);
    EXPECT_EQ(events[0].oldValue, 0.0);
}

TEST(ObservableValue, SettingNaNAlwaysFires)
{
    ObservableValue<double> value;
    int fired = 0;
    value.changed.connect([&](const ValueEvent<double>&) { ++fired; });
    // NaN never equals itself, so each Set of NaN counts as a change.
    value.Set(NAN);
    value.Set(NAN);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(std::isnan(value.Get()));
}
