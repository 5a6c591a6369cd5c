// A picture request's text form: every field printed as cgajulia-render's
// command line and read back as the renderer reads it.
#include "render/request.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "render/options.h"

namespace {

// Each field compared on its own, so that a failure names it.
void ExpectSameRequest(const PictureRequest& read, const PictureRequest& asked) {
  EXPECT_EQ(read.ParamRe, asked.ParamRe);
  EXPECT_EQ(read.ParamIm, asked.ParamIm);
  if (asked.ParamRe && read.ParamRe) {
    EXPECT_EQ(std::signbit(*read.ParamRe), std::signbit(*asked.ParamRe));
  }
  ASSERT_EQ(read.PlaneView.has_value(), asked.PlaneView.has_value());
  if (asked.PlaneView) {
    EXPECT_EQ(read.PlaneView->CentreRe, asked.PlaneView->CentreRe);
    EXPECT_EQ(read.PlaneView->CentreIm, asked.PlaneView->CentreIm);
    EXPECT_EQ(read.PlaneView->Width, asked.PlaneView->Width);
  }
  // The digits as typed, where the request keeps them (the reader keeps every
  // number it can read so), and whether the view is drawn deep.
  if (asked.TypedRe || asked.TypedIm) {
    EXPECT_EQ(read.TypedRe, asked.TypedRe);
    EXPECT_EQ(read.TypedIm, asked.TypedIm);
  }
  ASSERT_TRUE(read.TypedView || !asked.TypedView);
  if (asked.TypedView) {
    EXPECT_EQ(read.TypedView->CentreRe, asked.TypedView->CentreRe);
    EXPECT_EQ(read.TypedView->CentreIm, asked.TypedView->CentreIm);
    EXPECT_EQ(read.TypedView->Width, asked.TypedView->Width);
  }
  EXPECT_EQ(read.Deep, asked.Deep);
  EXPECT_EQ(read.Textbook, asked.Textbook);
  EXPECT_EQ(read.Output, asked.Output);
  EXPECT_EQ(read.SizeGiven, asked.SizeGiven);
  EXPECT_EQ(read.Width, asked.Width);
  EXPECT_EQ(read.Height, asked.Height);
  EXPECT_EQ(read.ChosenMethod, asked.ChosenMethod);
  EXPECT_EQ(read.Raw, asked.Raw);
  EXPECT_EQ(read.Supersample, asked.Supersample);
  EXPECT_EQ(read.Foreground, asked.Foreground);
  EXPECT_EQ(read.Background, asked.Background);
  EXPECT_EQ(read.Look, asked.Look);
  EXPECT_EQ(read.PaletteGiven, asked.PaletteGiven);
  EXPECT_EQ(read.Locus, asked.Locus);
  EXPECT_EQ(read.MarkC, asked.MarkC);
  EXPECT_EQ(read.Seed, asked.Seed);
  EXPECT_EQ(read.Threads, asked.Threads);
  EXPECT_EQ(read.Quiet, asked.Quiet);
  EXPECT_EQ(read.PathFile, asked.PathFile);
  EXPECT_EQ(read.FramesPerSecond, asked.FramesPerSecond);
  EXPECT_EQ(read.Crf, asked.Crf);
  EXPECT_EQ(read.Whole, asked.Whole);
  EXPECT_EQ(read.Resume, asked.Resume);
  ASSERT_EQ(read.Frames.has_value(), asked.Frames.has_value());
  if (asked.Frames) {
    EXPECT_EQ(read.Frames->First, asked.Frames->First);
    EXPECT_EQ(read.Frames->Last, asked.Frames->Last);
  }
  EXPECT_EQ(read.TilesFolder, asked.TilesFolder);
  EXPECT_EQ(read.Layout, asked.Layout);
  ASSERT_EQ(read.Part.has_value(), asked.Part.has_value());
  if (asked.Part) {
    EXPECT_EQ(read.Part->K, asked.Part->K);
    EXPECT_EQ(read.Part->N, asked.Part->N);
  }
  ASSERT_EQ(read.OneTile.has_value(), asked.OneTile.has_value());
  if (asked.OneTile) {
    EXPECT_EQ(read.OneTile->Level, asked.OneTile->Level);
    EXPECT_EQ(read.OneTile->X, asked.OneTile->X);
    EXPECT_EQ(read.OneTile->Y, asked.OneTile->Y);
  }
}

struct Asked {
  const char* name;
  std::function<void(PictureRequest&)> set;  // on the default request
};

void SetC(PictureRequest& r, double re, double im) {
  r.ParamRe = re;
  r.ParamIm = im;
}
void SetSize(PictureRequest& r, int width, int height) {
  r.SizeGiven = true;
  r.Width = width;
  r.Height = height;
}

const Asked kAsked[] = {
    {"default", [](PictureRequest&) {}},
    {"c", [](PictureRequest& r) { SetC(r, -0.123456789012345, 0.7450000000000001); }},
    {"c negative zero", [](PictureRequest& r) { SetC(r, -0.0, -1e-300); }},
    {"textbook", [](PictureRequest& r) { SetC(r, 0.25, -0.5), r.Textbook = true; }},
    {"output", [](PictureRequest& r) { r.Output = "a folder/it's #1.png"; }},
    {"standard output", [](PictureRequest& r) { r.Output = "-"; }},
    {"size", [](PictureRequest& r) { SetSize(r, 1234, 567); }},
    {"view",
     [](PictureRequest& r) {
       r.PlaneView = View{-0.7435669, 0.1314023, 1.5e-7};
     }},
    {"method tracer", [](PictureRequest& r) { r.ChosenMethod = Method::kTracer; }},
    {"method complete", [](PictureRequest& r) { r.ChosenMethod = Method::kComplete; }},
    {"raw", [](PictureRequest& r) { r.Raw = true; }},
    {"supersampling", [](PictureRequest& r) { SetSize(r, 300, 200), r.Supersample = 5; }},
    {"seed", [](PictureRequest& r) { r.Seed = 18446744073709551615u; }},
    {"colours",
     [](PictureRequest& r) {
       r.Foreground = {255, 255, 85};
       r.Background = {0x12, 0x34, 0x56};
     }},
    {"mode", [](PictureRequest& r) { r.Look.Mode = ColourMode::kInside; }},
    {"palette by name",
     [](PictureRequest& r) {
       r.Look.Mode = ColourMode::kPotential;
       NamedPalette("sunset", r.Look.Gradient);
       r.PaletteGiven = true;
     }},
    {"palette of colours",
     [](PictureRequest& r) {
       r.Look.Mode = ColourMode::kDistance;
       r.Look.Gradient = Palette({{0, 0, 16}, {48, 80, 255}, {255, 255, 255}});
       r.PaletteGiven = true;
     }},
    {"palette offset and density",
     [](PictureRequest& r) {
       r.Look.Mode = ColourMode::kPotential;
       r.Look.Offset = -0.3;
       r.Look.Density = 2.75;
       r.PaletteGiven = true;
     }},
    {"weight", [](PictureRequest& r) { r.Look.Weight = 4; }},
    {"locus", [](PictureRequest& r) { r.Locus = true; }},
    {"mark", [](PictureRequest& r) { SetC(r, 0.5, 0.25), r.Locus = r.MarkC = true; }},
    {"threads", [](PictureRequest& r) { r.Threads = 17; }},
    {"quiet", [](PictureRequest& r) { r.Quiet = true; }},
    {"path",
     [](PictureRequest& r) {
       r.PathFile = "the path.txt";
       r.Output = "movie.webm";
     }},
    {"movie",
     [](PictureRequest& r) {
       r.PathFile = "path";
       r.Output = "frames/";
       r.FramesPerSecond = 60;
       r.Crf = 31;
       r.Whole = r.Resume = true;
       r.Frames = UnitRange{3, 9};
     }},
    {"movie slice",
     [](PictureRequest& r) {
       r.PathFile = "path";
       r.Output = "frames/";
       r.Part = Slice{2, 7};
     }},
    {"tiles", [](PictureRequest& r) { r.TilesFolder = "tiles here"; }},
    {"tiles by xyz", [](PictureRequest& r) { r.TilesFolder = "t", r.Layout = TileLayout::kXyz; }},
    {"tile slice",
     [](PictureRequest& r) {
       r.TilesFolder = "t";
       r.Locus = true;
       r.Part = Slice{3, 4};
     }},
    {"one tile",
     [](PictureRequest& r) {
       r.TilesFolder = "t";
       r.Seed = 5;
       SetSize(r, 1000, 700);
       r.OneTile = TileAddress{10, 2, 1};
     }},
    {"c typed",
     [](PictureRequest& r) {
       SetC(r, 0.1, -0.25);
       ExactNumber::Read("0.10000000000000000000000001", r.TypedRe.emplace());
       ExactNumber::Read("-2.50e-1", r.TypedIm.emplace());
     }},
    {"deep view",
     [](PictureRequest& r) {
       SetC(r, -0.75, 0.1);
       ExactNumber::Read("-0.75", r.TypedRe.emplace());
       ExactNumber::Read("0.1", r.TypedIm.emplace());
       SetSize(r, 64, 48);
       r.PlaneView = View{-0.75, 0.1, 1e-25};
       DeepView& view = r.TypedView.emplace();
       ExactNumber::Read("-0.75000000000000000000000000001", view.CentreRe);
       ExactNumber::Read("0.1", view.CentreIm);
       ExactNumber::Read("1e-25", view.Width);
       r.PlaneView->CentreRe = view.CentreRe.ToDouble();
       r.Deep = true;
     }},
    {"all at once",
     [](PictureRequest& r) {
       SetC(r, -1.25, 0.0625);
       r.Textbook = true;
       SetSize(r, 320, 240);
       r.PlaneView = View{0.1, -0.2, 3};
       r.ChosenMethod = Method::kComplete;
       r.Supersample = 2;
       r.Seed = 42;
       r.Foreground = {170, 0, 0};
       r.Look.Mode = ColourMode::kDistance;
       NamedPalette("magma", r.Look.Gradient);
       r.PaletteGiven = true;
       r.Look.Density = 0.5;
       r.Look.Weight = 2;
       r.Threads = 3;
       r.Quiet = true;
       r.Output = "out.png";
     }},
};

void PrintTo(const Asked& asked, std::ostream* out) {
  *out << asked.name;
}

class Request : public testing::TestWithParam<Asked> {};

TEST_P(Request, ReadsBackFromItsCommandLineAsItWas) {
  PictureRequest asked;
  GetParam().set(asked);
  std::string command = RequestCommand(asked);
  PictureRequest read;
  std::string error;
  ASSERT_EQ(ReadRequest(command, read, error), ParseOutcome::kRun) << command << ": " << error;
  SCOPED_TRACE(command);
  ExpectSameRequest(read, asked);
  // And prints as it did: the text form is one.
  EXPECT_EQ(RequestCommand(read), command);
}

INSTANTIATE_TEST_SUITE_P(EveryField, Request, testing::ValuesIn(kAsked),
                         [](const testing::TestParamInfo<Asked>& info) {
                           std::string name;
                           for (const char* at = info.param.name; *at; ++at) {
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           }
                           return name;
                         });

}  // namespace
