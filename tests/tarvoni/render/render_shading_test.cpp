// Shadings of imported pages: sh with axial, radial and function-based
// shadings and paths filled with shading patterns, rendered by the
// engine and by poppler: the pictures must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imported_render.h"

namespace render_shading_test {

using imported_render::Stream;

struct ShadingCase {
  const char* name;
  std::string content;
  std::string resources;
  std::vector<ReaderTest::TObject> objects;
};

std::vector<ShadingCase> Cases() {
  const std::string ramp = "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1";
  const std::string stitched = "/FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                               "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 0] /N 1 >> "
                               "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 0.5] /N 2 >>]";
  return {
      {"axial", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 20 180 120] /Extend [true true] /Function << " +
                ramp + " >> >>"}}},
      // An axis far shorter than a pixel still has a direction: its
      // extension covers the half plane before its start.
      {"axial_short_axis", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 100 100.005 100.002] /Extend [true false] "
            "/Function << " + ramp + " >> >>"}}},
      {"axial_stitched_clip", "40 40 120 120 re W n /Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << " + stitched + " >> >>"}}},
      {"radial", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 10 100 100 90] /Extend [false true] "
            "/Function << " + ramp + " >> >>"}}},
      // A decreasing domain runs the ramp from its end colour to its start.
      {"radial_reversed_domain", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 10 100 100 90] /Domain [1 0] "
            "/Extend [true true] /Function << " + ramp + " >> >>"}}},
      // /BBox bounds the rings and the extension beyond the end circle.
      {"radial_bbox", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 5 100 100 90] /Extend [true true] "
            "/BBox [50.5 40.5 150.5 160.5] /Function << " + ramp + " >> >>"}}},
      {"function_based", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [200 0 0 200 0 0] /Function 6 0 R >>"},
        {6, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ mul }")}}},
      {"pattern_fill", "/Pattern cs /P0 scn 30 30 m 170 50 l 100 170 l h f", "/Pattern << /P0 5 0 R >>",
       {{5, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 200] "
            "/Function << " + ramp + " >> >> >>"}}},
      // The background colour fills the painted area outside the circle.
      {"pattern_background", "/Pattern cs /P0 scn 30 30 m 170 50 l 100 170 l h f", "/Pattern << /P0 5 0 R >>",
       {{5, "<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Background [0.2 0.8 0.3] "
            "/Coords [100 90 0 100 90 40] /Function << " + ramp + " >> >> >>"}}},
      // The background is bounded by /BBox like the shading itself.
      {"pattern_background_bbox", "/Pattern cs /P0 scn 20 20 160 160 re f", "/Pattern << /P0 5 0 R >>",
       {{5, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Background [0.2 0.8 0.3] "
            "/BBox [50 50 150 150] /Coords [70 0 130 0] /Function << " + ramp + " >> >> >>"}}},
      // A form whose own resources hold the shading pattern directly (they
      // are taken over as plain values, without objects of their own).
      {"pattern_in_form", "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
       {{5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Pattern << /P0 << "
                   "/PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 90] "
                   "/Function << " + ramp + " >> >> >> >> >>",
                   "/Pattern cs /P0 scn 30 30 m 170 50 l 100 170 l h f")}}},
  };
}

TEST(RenderShadings, EachShadingAgreesWithPoppler) {
  for (const ShadingCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    for (int dpi : {72, 150}) {
      const std::string tag = std::string("render_shading_") + c.name + "_" + std::to_string(dpi);
      std::string log;
      const render_compare::Picture ours = imported_render::RenderImported(file, tag, dpi, &log);
      const double psnr = render_compare::PSNR(ours, imported_render::PopplerPage(file, dpi));
      std::printf("%-22s %3d dpi PSNR %6.2f\n", c.name, dpi, psnr);
      EXPECT_GE(psnr, 28.0) << c.name << " at " << dpi << " dpi: " << log;
    }
  }
}

// Radial shadings whose circles neither nest nor stand apart: a point
// circle outside the other spans a cone, circles touching from inside
// sweep only the half plane beyond their touching point, and circles of
// no size paint nothing; equal circles never grow, so nothing beyond them
// is painted. Points inside and outside the painted area are read from our
// picture and from poppler's.
TEST(RenderShadings, RadialShadingsOfPointAndTouchingCircles) {
  const std::string ramp = "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1";
  const rendered_page::Rgb white{255, 255, 255}, blue{0, 0, 255};
  const struct {
    const char* name;
    const char* coords;
    struct {
      double x, y;
      rendered_page::Rgb colour;
    } points[3];
  } cases[] = {
      {"point_outside", "20 100 0 100 100 30", {{10, 10, white}, {100, 160, white}, {180, 100, blue}}},
      {"touching", "70 100 0 100 100 30", {{30, 100, white}, {60, 20, white}, {120, 10, blue}}},
      {"no_size", "100 100 0 100 100 0", {{100, 100, white}, {20, 20, white}, {180, 180, white}}},
      {"equal", "100 100 30 100 100 30", {{10, 10, white}, {100, 170, white}, {180, 180, white}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_radial_") + c.name + ".pdf");
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile("/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
                                           {{5, std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [") +
                                                    c.coords + "] /Extend [true true] /Function << " + ramp +
                                                    " >> >>"}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture ours =
        imported_render::RenderImported(file, std::string("render_shading_radial_") + c.name, 72, &log);
    ASSERT_EQ(ours.width, 200) << log;
    const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
    for (const auto& p : c.points) {
      const std::size_t i = (std::size_t(199 - int(p.y)) * 200 + std::size_t(p.x)) * 3;
      const rendered_page::Rgb got{ours.data[i], ours.data[i + 1], ours.data[i + 2]};
      EXPECT_TRUE(rendered_page::Near(got, p.colour, 8)) << p.x << "," << p.y << ": " << rendered_page::Str(got);
      EXPECT_TRUE(rendered_page::Near(theirs.At(p.x, p.y), p.colour, 8)) << "poppler at " << p.x << "," << p.y;
    }
  }
}

// Shadings in an Indexed colour space: the function gives the index, the
// nearest entry of the table the colour. Points well inside the bands of
// each index are read from our picture and from poppler's.
TEST(RenderShadings, IndexedShadingsPaintTheColoursOfTheirTable) {
  const rendered_page::Rgb red{255, 0, 0}, green{0, 192, 0}, blue{0, 0, 255};
  const rendered_page::Rgb g0{32, 32, 32}, g1{96, 96, 96}, g2{160, 160, 160}, g3{224, 224, 224};
  const struct {
    const char* name;
    const char* content;
    const char* resources;
    std::string object;
    struct {
      double x, y;
      rendered_page::Rgb colour;
    } points[5];
  } cases[] = {
      {"axial", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       "<< /ShadingType 2 /ColorSpace [/Indexed /DeviceRGB 2 <FF0000 00C000 0000FF>] /Coords [20 20 180 120] "
       "/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [2] /N 1 >> >>",
       {{5, 5, red}, {25, 22, red}, {100, 70, green}, {175, 118, blue}, {195, 195, blue}}},
      {"radial_pattern", "/Pattern cs /P0 scn 30 30 m 170 50 l 100 170 l h f", "/Pattern << /P0 5 0 R >>",
       "<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace [/Indexed /DeviceGray 3 <20 60 A0 E0>] "
       "/Coords [100 90 0 100 90 80] /Extend [false true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
       "/C1 [3] /N 1 >> >> >>",
       {{100, 92, g0}, {100, 115, g1}, {100, 143, g2}, {100, 160, g3}, {40, 35, g3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_indexed_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, {{5, c.object}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture ours =
        imported_render::RenderImported(file, std::string("render_shading_indexed_") + c.name, 72, &log);
    ASSERT_EQ(ours.width, 200) << log;
    EXPECT_EQ(log, "");
    const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
    for (const auto& p : c.points) {
      const std::size_t i = (std::size_t(199 - int(p.y)) * 200 + std::size_t(p.x)) * 3;
      const rendered_page::Rgb got{ours.data[i], ours.data[i + 1], ours.data[i + 2]};
      EXPECT_TRUE(rendered_page::Near(got, p.colour, 8)) << p.x << "," << p.y << ": " << rendered_page::Str(got);
      EXPECT_TRUE(rendered_page::Near(theirs.At(p.x, p.y), p.colour, 8)) << "poppler at " << p.x << "," << p.y;
    }
  }
}

// Data in the zlib format, in one stored (not compressed) block.
std::string ZlibStored(const std::string& data) {
  const std::size_t n = data.size();
  std::string z = imported_render::Bytes({0x78, 0x01, 0x01, int(n & 0xFF), int(n >> 8 & 0xFF), int(~n & 0xFF),
                                          int(~n >> 8 & 0xFF)});
  z += data;
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) a = (a + c) % 65521, b = (b + a) % 65521;
  const std::uint32_t adler = b << 16 | a;
  return z + imported_render::Bytes({int(adler >> 24), int(adler >> 16 & 0xFF), int(adler >> 8 & 0xFF),
                                     int(adler & 0xFF)});
}

// Shadings of imported pages that cannot be painted: the error log says
// why, once however often the page paints them and the page is rendered,
// on the line that tells the check that refused them. The colour space is
// checked first, then the functions, then the type and what it needs.
TEST(RenderShadings, RefusedShadingsSayWhy) {
  const std::string gray = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  const std::string pair = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>";
  const std::string plane = Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ mul }");
  const std::string ramp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const std::string meshRGB = "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 ";
  const std::string rgbDecode = "/Decode [0 255 0 255 0 1 0 1 0 1]";
  const std::string triangle = imported_render::Bytes({0, 0, 0, 255, 0, 0, 0, 200, 0, 0, 255, 0, 0, 100, 200, 0, 0, 255});
  const struct {
    const char* name;
    std::string shading;
    std::vector<ReaderTest::TObject> others;
    const char* message;
    int line;
  } cases[] = {
      {"no_space", "<< /ShadingType 2 /Coords [0 0 100 100] /Function " + gray + " >>", {},
       "Missing shading color space!", 3024},
      {"short_coords", "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 10 100 100] /Function " + gray + " >>",
       {}, "Missing shading coords!", 3091},
      {"function_count", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 100] /Function [" + gray + " " +
                             gray + "] >>",
       {}, "Invalid shading function!", 3056},
      {"no_function", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 100] >>", {},
       "Invalid shading function!", 3056},
      {"function_based_count", "<< /ShadingType 1 /ColorSpace /DeviceRGB /Function [6 0 R 6 0 R] >>",
       {{6, plane}}, "Invalid shading function!", 3068},
      {"function_based_without_function", "<< /ShadingType 1 /ColorSpace /DeviceGray >>", {},
       "Invalid shading function!", 3068},
      // Two outputs for three components, one input for the two of a plane.
      {"unusable_function", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 100] /Function " + pair + " >>",
       {}, "Error reading PDF function!", 3078},
      {"function_of_one_input", "<< /ShadingType 1 /ColorSpace /DeviceGray /Function " + gray + " >>", {},
       "Error reading PDF function!", 3078},
      {"unknown_type", "<< /ShadingType 9 /ColorSpace /DeviceRGB /Coords [0 0 100 100] /Function " + ramp + " >>", {},
       "Skipped unknown shading type!", 3103},
      {"unknown_type_without_space", "<< /ShadingType 9 /Coords [0 0 100 100] /Function " + ramp + " >>", {},
       "Missing shading color space!", 3024},
      {"unknown_type_without_function", "<< /ShadingType 9 /ColorSpace /DeviceRGB /Coords [0 0 100 100] >>", {},
       "Invalid shading function!", 3056},
      // A colour space the engine cannot read: the text of the engine's error.
      {"unreadable_space", "<< /ShadingType 2 /ColorSpace /Foo /Coords [0 0 100 100] /Function " + ramp + " >>", {},
       "Error reading color space!", 3045},
      {"mesh_unreadable_space", Stream("/ShadingType 4 /ColorSpace [/Indexed /DeviceRGB 1] /BitsPerCoordinate 8 "
                                       "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]",
                                       triangle),
       {}, "Error reading color space!", 3045},
      {"axial_three_coords", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100] /Function " + ramp + " >>",
       {}, "Missing shading coords!", 3091},
      {"stitching_without_encode",
       "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 100] /Function << /FunctionType 3 /Domain [0 1] "
       "/Bounds [0.5] /Functions [" + gray + " " + gray + "] >> >>",
       {}, "Error reading PDF function!", 3078},
      // Mesh data: flag, x, y and the colour of three vertices, 8 bits each.
      {"mesh_short_decode", Stream(meshRGB + "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1]", triangle),
       {}, "Shading contains an invalid decode array!", 3397},
      {"mesh_decode_for_gray", Stream(meshRGB + "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1]",
                                      triangle),
       {}, "Shading contains an invalid decode array!", 3397},
      // Counts below 1 cannot be read: a component of 0 bits would scale by 0.
      {"mesh_component_bits", Stream(meshRGB + "/BitsPerComponent 0 /BitsPerFlag 8 " + rgbDecode, triangle), {},
       "Gouraud Shading contains invalid parameters!", 3385},
      {"mesh_flag_bits", Stream(meshRGB + "/BitsPerComponent 8 /BitsPerFlag -8 " + rgbDecode, triangle), {},
       "Gouraud Shading contains invalid parameters!", 3385},
      // Data that cannot be decoded (a predictor the engine does not know, a
      // filter it does not know): the text of the engine's error, after the
      // checks of the parameters.
      {"mesh_undecodable_data", Stream(meshRGB + "/BitsPerComponent 8 /BitsPerFlag 8 " + rgbDecode +
                                           " /Filter /FlateDecode /DecodeParms << /Predictor 5 >>",
                                       ZlibStored(triangle)),
       {}, "Error decompressing stream!", 3391},
      {"patch_unknown_filter",
       Stream("/ShadingType 7 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
                  rgbDecode + " /Filter /NoSuchDecode",
              triangle),
       {}, "Unsupported compresion filter!", 3167},
      {"mesh_parameters_before_data", Stream(meshRGB + "/BitsPerComponent 8 /BitsPerFlag 0 " + rgbDecode +
                                                 " /Filter /NoSuchDecode", triangle),
       {}, "Gouraud Shading contains invalid parameters!", 3385},
      {"mesh_coordinate_bits_wide",
       Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 4294967304 /BitsPerComponent 8 "
              "/BitsPerFlag 8 " + rgbDecode,
              triangle),
       {}, "Gouraud Shading contains invalid parameters!", 3385},
      {"patch_flag_bits_wide",
       Stream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
              "/BitsPerFlag 4294967304 " + rgbDecode,
              triangle),
       {}, "Coons Patch Shading contains invalid parameters!", 3161},
      {"patch_flag_bits",
       Stream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag -8 " +
                  rgbDecode,
              triangle),
       {}, "Coons Patch Shading contains invalid parameters!", 3161},
      {"patch_short_decode",
       Stream("/ShadingType 7 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
              "/Decode [0 255 0 255]",
              triangle),
       {}, "Shading contains an invalid decode array!", 3171},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReaderTest::TObject> objects = {{5, c.shading}};
    objects.insert(objects.end(), c.others.begin(), c.others.end());
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_refused_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile("/Sh0 sh /Sh0 sh", "/Shading << /Sh0 5 0 R >>", objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    std::vector<int> lines;
    imported_render::RenderImported(file, std::string("render_shading_refused_") + c.name, 72, &log, &lines, 2);
    std::vector<int> found;
    std::size_t at = 0;
    for (std::size_t i = 0, start = 0; i < lines.size(); ++i, start = at + 1) {
      at = log.find('\n', start);
      if (log.compare(start, at - start, c.message) == 0) found.push_back(lines[i]);
    }
    EXPECT_EQ(found, std::vector<int>{c.line}) << log;
  }
}

// Shadings that the import keeps as the file gives them, not as shadings
// of the document, and that cannot be painted: painted with sh and through
// shading patterns, they are refused and logged by the first rendering and
// skipped without a word by every later one.
TEST(RenderShadings, RefusedShadingsStayRefused) {
  const std::string ramp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const std::string unknown = "<< /ShadingType 9 /ColorSpace /DeviceRGB /Function " + ramp + " >>";
  const std::string badFunction = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << "
                                  "/FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [0 0 1] /N 1 >> >>";
  const std::string fill = "/Pattern cs /P0 scn 20 20 160 160 re f";
  const struct {
    const char* name;
    std::string content, resources;
    std::vector<ReaderTest::TObject> objects;
    const char* message;
  } cases[] = {
      {"sh", "/Sh0 sh", "/Shading << /Sh0 5 0 R >>", {{5, unknown}}, "Skipped unknown shading type!"},
      {"sh_in_place", "/Sh0 sh", "/Shading << /Sh0 " + badFunction + " >>", {}, "Error reading PDF function!"},
      {"pattern", fill, "/Pattern << /P0 5 0 R >>", {{5, "<< /PatternType 2 /Shading " + unknown + " >>"}},
       "Skipped unknown shading type!"},
      {"pattern_shading_object", fill, "/Pattern << /P0 5 0 R >>",
       {{5, "<< /PatternType 2 /Shading 6 0 R >>"}, {6, badFunction}}, "Error reading PDF function!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_stays_refused_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content + " " + c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    imported_render::RenderImported(file, std::string("render_shading_stays_refused_") + c.name, 72, &log, nullptr, 3);
    std::size_t count = 0;
    for (std::size_t at = log.find(c.message); at != std::string::npos; at = log.find(c.message, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
  }
}

// Shadings whose values do not fit their colour space or each other as
// the PDF format asks (a background of one value for three components, a
// domain the wrong way round, a negative radius, a function-based domain of
// two values) paint without reading past any of them.
TEST(RenderShadings, OddValuesPaintWithoutComplaint) {
  const std::string ramp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const struct {
    const char* name;
    std::string shading;
  } cases[] = {
      {"short_background",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 20 180 20] /Background [1] /Function " + ramp + " >>"},
      {"long_background", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 50] "
                          "/Background [1 0 0 1 0 1 1 1] /Function " + ramp + " >>"},
      {"reversed_domain",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 20 180 20] /Domain [1 0 5] /Function " + ramp + " >>"},
      {"negative_radius",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 -20 100 100 60] /Function " + ramp + " >>"},
      {"function_based_two_domain_values",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1] /Matrix [200 0 0 200 0 0] /Function 6 0 R >>"},
      // Components and flags wider than the data: the data end before the
      // first vertex is complete, and it is dropped.
      {"mesh_wide_components",
       Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 64 /BitsPerFlag 8 "
              "/Decode [0 255 0 255 0 1 0 1 0 1]",
              imported_render::Bytes({0, 0, 0, 255, 0, 0, 0, 200, 0, 0, 255, 0, 0, 100, 200, 0, 0, 255}))},
      {"mesh_wide_flags",
       Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
              "/BitsPerFlag 4294967304 /Decode [0 255 0 255 0 1 0 1 0 1]",
              imported_render::Bytes({0, 0, 0, 255, 0, 0, 0, 200, 0, 0, 255, 0, 0, 100, 200, 0, 0, 255}))},
      // Rows of one vertex form no triangle: nothing to paint, nothing wrong.
      {"lattice_one_per_row",
       Stream("/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 1 "
              "/Decode [0 255 0 255 0 1 0 1 0 1]",
              imported_render::Bytes({0, 0, 255, 0, 0, 200, 0, 0, 255, 0, 100, 200, 0, 0, 255}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_odd_") + c.name + ".pdf");
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile(
                  "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
                  {{5, c.shading}, {6, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ mul }")}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture picture =
        imported_render::RenderImported(file, std::string("render_shading_odd_") + c.name, 72, &log);
    EXPECT_GT(picture.width, 0);
    EXPECT_EQ(log, "");
  }
}

}  // namespace render_shading_test
