/*
 * Gives the rectangle a label's text is measured in and the size taken from it.
 */
#include "logic/status/LabelFit.h"

Rect LabelMeasureRect(const Rect& rcClient, int32_t nInitialWidth)
{
    return Rect{0, 0, nInitialWidth, rcClient.Height()};
}

Size FittedLabelSize(const Rect& rcMeasured)
{
    return Size{rcMeasured.Width(), rcMeasured.Height()};
}
