#include "LinearRamp.h"

#include <gtest/gtest.h>

TEST (LinearRamp, WalksInEqualStepsAndLandsExactlyOnTheTarget)
{
    LinearRamp ramp{0.0f, 0.0f, 0.0f, -1, 3};
    ramp.setTarget (0.7f);

    EXPECT_NEAR (ramp.getNextValue(), 0.7f / 3.0f, 1.0e-7f);
    EXPECT_NEAR (ramp.getNextValue(), 1.4f / 3.0f, 1.0e-7f);
    EXPECT_EQ (ramp.getNextValue(), 0.7f);
    EXPECT_FALSE (ramp.isMoving());
    EXPECT_EQ (ramp.getNextValue(), 0.7f);

    ramp.setTarget (0.7f); // unchanged: no ramp
    EXPECT_FALSE (ramp.isMoving());

    ramp.setTarget (0.1f);
    ramp.getNextValue();
    ramp.setSteps (0); // re-timing snaps to the target
    EXPECT_EQ (ramp.getCurrentValue(), 0.1f);
    ramp.setTarget (0.9f); // less than one step jumps
    EXPECT_EQ (ramp.getNextValue(), 0.9f);
    EXPECT_FALSE (ramp.isMoving());
}

TEST (LinearRamp, ARetargetInTheMiddleOfARampStartsAFullRampFromWhereItIs)
{
    LinearRamp ramp{0.0f, 0.0f, 0.0f, -1, 4};
    ramp.setTarget (1.0f);
    ramp.getNextValue();
    EXPECT_EQ (ramp.getNextValue(), 0.5f);

    // Down to -1 from 0.5: four equal steps of -0.375, landing exactly on the new target.
    ramp.setTarget (-1.0f);
    EXPECT_EQ (ramp.getCountdown(), 4);

    const float expected[] = {0.125f, -0.25f, -0.625f, -1.0f};

    for (const float value : expected)
        EXPECT_FLOAT_EQ (ramp.getNextValue(), value);

    EXPECT_FALSE (ramp.isMoving());
    EXPECT_EQ (ramp.getCurrentValue(), -1.0f);
}
