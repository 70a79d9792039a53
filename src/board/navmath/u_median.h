// Running median filter over a row of 8-bit samples (such as one sonar return): fast paths
// for windows of 3, 5 and 7 samples and a histogram method for any other length. The filter
// writes a new row and leaves the input unchanged.
#pragma once

#include "base/types.h"

// Filters u32DataLength samples with a window of u32FilterLength samples. Rows shorter than
// the window-3 and window-5 paths need are copied; with a window of 7 and fewer than 7
// samples the output row is left as it is.
void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength, const U32 u32FilterLength);

// Medians of three and of five values by fixed comparison trees.
U32 u32FastMedian3(U32 x1, U32 x2, U32 x3);
U32 u32FastMedian5(U32 x1, U32 x2, U32 x3, U32 x4, U32 x5);

// The sorted 7-sample window: values ascending with the input index of each. Replace7 removes
// the entry of input index nIndexOut and inserts u8DataIn (index nIndexIn) after all smaller
// values and before any equal one; Insert7 inserts into a window of nCount entries the same way.
void U_MEDIAN_vReplace7(S32* pnSortedIndex, U8* pu8SortedData, S32 nIndexOut, S32 nIndexIn, U8 u8DataIn);
void U_MEDIAN_vInsert7(S32* pnSortedIndex, U8* pu8SortedData, S32 nCount, S32 nIndexIn, U8 u8DataIn);
