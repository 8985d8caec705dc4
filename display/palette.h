// The game palette: the colour index of each thing the game screen draws,
// with its use; palette.cpp gives each its RGB value.
#pragma once
#include <cstdint>

// clang-format off
enum GameColour : uint8_t {
  StoneFace          =   2,  // face of a covered stone
  StoneShadow        =   3,  // shadow edge of a covered stone
  StoneLight         =   4,  // light edge of a covered stone
  BorderOuter        =  93,  // play-field border, outer line
  BorderBand         =  94,  // play-field border, band
  BorderInner        =  95,  // play-field border, inner line
  PanelFace          =  96,  // counter panel face, the intro's frame
  PanelShadow        =  97,  // counter panel shadow lines and labels
  PanelLight         =  98,  // counter panel light lines
  NumberedStoneFace  =  98,  // face of an uncovered stone with a number
  SegmentLit         =  99,  // lit counter segments
  ButtonCross        =  99,  // the cross over the buttons during the review
  SegmentUnlit       = 100,  // unlit counter segments
  IconHighlight      = 101,  // highlighted face of a view-axis icon
  IconFace           = 102,  // other faces of a view-axis icon
  ButtonFace         = 103,  // command button face
  SelectionOuter     = 103,  // outer selection frame of a view-axis button
  ButtonShadow       = 104,  // command button shadow lines
  SelectionInner     = 104,  // inner selection frame of a view-axis button
  ButtonLight        = 105,  // command button light lines
  MineCross          = 106,  // cross of the crossed-out mine
  DialogText         = 107,  // dialog texts
  OptionsText        = 108,  // the options dialog's controls and states
  DialogBackground   = 109,  // dialog background
  ImageLight         = 111,  // light pixels of the mine and the cursor
  ImageDark          = 112,  // dark pixels of the mine
  StoneNumberBase    = 114,  // stone number n (1..5) is drawn in 114 + n
  StoneNumber1       = 115,  // stone number 1
  StoneNumber2       = 116,  // stone number 2
  StoneNumber3       = 117,  // stone number 3
  StoneNumber4       = 118,  // stone number 4
  StoneNumber5       = 119,  // stone number 5
  StoneNumberHigh    = 120,  // stone numbers 6 and above
  LayerFace          = 121,  // layer panel face
  LayerLight         = 122,  // layer panel light edge, arrows, current layer
  LayerShadow        = 123,  // layer panel shadow, outlines, column, "Ebene"
  StandInner         = 130,  // hourglass stand, innermost line (130..134)
  StandShade2        = 131,  // hourglass stand, the lines between
  StandShade3        = 132,
  StandShade4        = 133,
  StandOuter         = 134,  // hourglass stand, outermost line
  Glass              = 135,  // hourglass glass
  Sand               = 136,  // sand (136, 137, 138)
  SandDarker         = 137,
  SandDarkest        = 138,
  Stream             = 139,  // sand stream (139, 140, 141), cycled
  Stream2            = 140,
  Stream3            = 141,
  PointsInTable      = 142,  // lit points segments while they reach the table
  QuitRope           = 143,  // quit dialog: rope, knot, the box's hanger
  QuitSignFrame      = 144,  // quit dialog: the sign's outer frame, the box's outline
  QuitSignFace       = 145,  // quit dialog: the sign's face
  QuitBoard          = 146,  // quit dialog: the sign's inner frame, the box
  QuitSignText       = 147,  // quit dialog: "KWB"
  QuitBoxMarks       = 148,  // quit dialog: the marks on the box
  QuitQuestion       = 149,  // quit dialog: the question and the Return line
  QuitNo             = 150,  // quit dialog: the Escape line
  EmptyStone         = 254,  // uncovered stone without mine neighbours
  Background         = 255,  // the whole screen's background, button captions
};
// clang-format on
