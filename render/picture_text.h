// The words a picture's file carries about itself: the explorer's state that
// shows it (cgajulia-explore --state FILE opens it) and the cgajulia-render
// command that draws it again, the same for the same picture whoever drew it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/plan.h"
#include "render/render.h"
#include "render/request.h"

// The text chunks' keywords.
inline constexpr const char* kStateKeyword = "cgajulia-explore state";
inline constexpr const char* kCommandKeyword = "cgajulia-render command";

// The cgajulia-render command, without -o, that draws what options planned as
// plan drew, as report tells it; its words in a fixed order, each option only
// where it changes the picture (no --threads, no -q).
std::string PictureCommand(const RenderOptions& options, const PicturePlan& plan,
                           const RenderReport& report);

// The explorer's state of the picture: a Julia set's c, view and colours,
// with no locus view; or a locus map's view, with no Julia view.
std::string PictureState(const RenderOptions& options, const PicturePlan& plan,
                         const RenderReport& report);

// The n-th name (from 1) for the picture's file when none is given: made from
// c as typed, cgajulia-RE,IM.png, then cgajulia-RE,IM-2.png and on (a locus
// map's starts cgajulia-locus).
std::string PictureName(const RenderOptions& options, const RenderReport& report, int n);

// The two, as the picture's text chunks.
std::vector<std::pair<std::string, std::string>> PictureText(const RenderOptions& options,
                                                             const PicturePlan& plan,
                                                             const RenderReport& report);
