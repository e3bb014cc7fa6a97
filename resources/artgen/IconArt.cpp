/*
 * Builds the icon set as SVG text from shapes drawn with juce::Path. Centre lines go through
 * stroked() to become filled outlines, because document() writes fills and no strokes.
 * IconArt::all() pairs the outlines with a file name, a size and a colour; document() wraps them
 * in an svg element and pathData() turns the geometry into the d attribute. The fill rule travels
 * beside the path in Shape::evenOdd, since pathData() does not write the path's own winding
 * setting.
 */
#include "IconArt.h"

namespace
{
// LayoutPreview recolours icons by searching for exactly this grey, so a new value here needs the
// same change there. Icons in the other colours are left alone by that replacement.
const juce::Colour iconGrey (218, 218, 218);
const juce::Colour graphPink (255, 126, 178);
const juce::Colour lockedRed (255, 115, 117);
const juce::Colour unlockedGreen (169, 226, 144);

juce::Path stroked (const juce::Path& centreLine, float width, bool roundJoints = true)
{
    juce::Path out;
    juce::PathStrokeType (width, roundJoints ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                          juce::PathStrokeType::rounded)
        .createStrokedPath (out, centreLine);
    return out;
}

// The path stays open, so both ends get round caps once stroked. An empty list gives an empty
// path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return p;
}

juce::Path chevron (float w, float h, float stroke, bool pointsLeft)
{
    // Half the stroke plus 1.5 keeps the round caps inside the view box. For 55 x 58 and a stroke
    // of 9 the margin is 6, and the left-pointing line runs (45, 6), (8, 29), (45, 52).
    const float m = stroke * 0.5f + 1.5f;
    auto p = pointsLeft ? polyline ({ { w - m - 4.0f, m }, { m + 2.0f, h * 0.5f }, { w - m - 4.0f, h - m } })
                        : polyline ({ { m + 4.0f, m }, { w - m - 2.0f, h * 0.5f }, { m + 4.0f, h - m } });
    return stroked (p, stroke);
}

using Shape = IconArt::Shape;

std::vector<Shape> padlock (float w, float h, bool open)
{
    // Body in the lower part with the keyhole cut out; the shackle above is a separate shape so
    // the cut-out rule does not punch holes where its feet meet the body. The open shackle's
    // right foot hangs free.
    juce::Path body;
    const float bodyTop = h * 0.45f;
    const juce::Rectangle<float> box (2.0f, bodyTop, w - 4.0f, h - bodyTop - 2.0f);
    body.addRoundedRectangle (box, w * 0.14f);
    const float holeR = w * 0.095f;
    const auto c = box.getCentre().translated (0.0f, -box.getHeight() * 0.1f);
    body.addEllipse (c.x - holeR, c.y - holeR, holeR * 2.0f, holeR * 2.0f);
    body.addRoundedRectangle (c.x - holeR * 0.45f, c.y, holeR * 0.9f, box.getHeight() * 0.28f, holeR * 0.3f);

    const float stroke = w * 0.12f;
    const float left = box.getX() + w * 0.2f, right = box.getRight() - w * 0.2f;
    const float radius = (right - left) * 0.5f;
    const float top = stroke * 0.5f + 1.0f;
    // The foot ends 4 units below the body's top edge, so shackle and body overlap and no seam
    // shows between the two shapes.
    const float foot = bodyTop + 4.0f;
    juce::Path line;
    line.startNewSubPath (left, foot);
    line.lineTo (left, top + radius);
    // Arc angles start at the top and grow clockwise, so this half circle runs from the left leg
    // over the top to the right leg. It continues the line already begun.
    line.addCentredArc (left + radius, top + radius, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi);
    // At 101 x 135 the open foot ends near y = 44.8, and its round cap reaches about 50.9. The
    // body starts at 60.75, so a clear gap remains.
    line.lineTo (right, open ? top + radius + h * 0.07f : foot);
    juce::Path shackle;
    // A free-hanging foot shows its end and gets a round cap; closed feet are hidden in the body
    // and can be cut flat.
    juce::PathStrokeType (stroke, juce::PathStrokeType::curved, open ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath (shackle, line);
    return { { body, true }, { shackle, false } };
}

juce::Path gear (float size)
{
    juce::Path p;
    // This setting affects drawing the juce::Path itself. For the SVG, the hole depends on the
    // evenOdd argument given where the icon is added.
    p.setUsingNonZeroWinding (false);
    const float c = size * 0.5f;
    const int teeth = 8;
    const float outer = size * 0.47f, inner = size * 0.37f;
    juce::Path ring;
    for (int i = 0; i < teeth * 4; ++i)
    {
        // Each tooth takes four of the 32 points, 11.25 degrees apart: two on the outer radius,
        // two on the inner. The step between the radii also takes 11.25 degrees, which gives the
        // teeth sloping flanks.
        const float a = juce::MathConstants<float>::twoPi * ((float) i - 0.5f) / (float) (teeth * 4);
        const bool onTooth = (i % 4) == 1 || (i % 4) == 2;
        const float r = onTooth ? outer : inner;
        const juce::Point<float> pt (c + r * std::sin (a), c - r * std::cos (a));
        if (i == 0)
            ring.startNewSubPath (pt);
        else
            ring.lineTo (pt);
    }
    ring.closeSubPath();
    // Round the ring before the hole is added, so that the rounding works on the tooth corners
    // alone.
    p.addPath (ring.createPathWithRoundedCorners (size * 0.03f));
    const float hole = size * 0.15f;
    p.addEllipse (c - hole, c - hole, hole * 2.0f, hole * 2.0f);
    return p;
}
}

juce::String IconArt::pathData (const juce::Path& path)
{
    juce::String d;
    // Fixed decimals guarantee a point, which stops the first trim: "100.00" becomes "100." and
    // then "100". With no decimals the same trim would turn "100" into "1".
    auto num = [] (float v) { return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); };
    // The commands are upper case because the coordinates are absolute. An empty path gives an
    // empty string.
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << num (it.x1) << " " << num (it.y1); break;
            case juce::Path::Iterator::lineTo: d << "L" << num (it.x1) << " " << num (it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                d << "Q" << num (it.x1) << " " << num (it.y1) << " " << num (it.x2) << " " << num (it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                d << "C" << num (it.x1) << " " << num (it.y1) << " " << num (it.x2) << " " << num (it.y2) << " "
                  << num (it.x3) << " " << num (it.y3);
                break;
            case juce::Path::Iterator::closePath: d << "Z"; break;
        }
    }
    return d;
}

// The colour is written without its alpha, so a translucent colour would come out opaque. Shapes
// are painted in list order, each with its own fill rule.
juce::String IconArt::document (int width, int height, const std::vector<Shape>& shapes, juce::Colour colour)
{
    const auto w = juce::String (width), h = juce::String (height);
    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w
        << " " << h << "\">\n"
        << "  <rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h << "\" fill=\"#ffffff\" fill-opacity=\"0\"/>\n";
    for (const auto& shape : shapes)
        svg << "  <path fill=\"#" << colour.toDisplayString (false) << "\"" << (shape.evenOdd ? " fill-rule=\"evenodd\"" : "")
            << " d=\"" << pathData (shape.path) << "\"/>\n";
    svg << "</svg>\n";
    return svg;
}

std::vector<IconArt::Icon> IconArt::all()
{
    std::vector<Icon> icons;
    // Non-zero winding is the default here; under even-odd, places where two strokes of one icon
    // cross would turn into holes. Pass true for icons that cut shapes out.
    auto add = [&icons] (const char* name, int w, int h, const juce::Path& shape, juce::Colour colour, bool evenOdd = false)
    { icons.push_back ({ name, w, h, document (w, h, { { shape, evenOdd } }, colour) }); };
    // The padlocks need this form because their body and shackle use different fill rules.
    auto addShapes = [&icons] (const char* name, int w, int h, const std::vector<Shape>& shapes, juce::Colour colour)
    { icons.push_back ({ name, w, h, document (w, h, shapes, colour) }); };

    // The size appears twice, once for the view box and once for the geometry; the two must agree
    // or the chevron is clipped or off centre.
    add ("Left_Arrow_2.svg", 55, 58, chevron (55, 58, 9.0f, true), iconGrey);
    add ("Right_Arrow_2.svg", 55, 58, chevron (55, 58, 9.0f, false), iconGrey);
    add ("Left_Arrow.svg", 31, 66, chevron (31, 66, 7.0f, true), iconGrey);
    add ("Right_Arrow.svg", 31, 70, chevron (31, 70, 7.0f, false), iconGrey);

    {
        juce::Path p;
        // The bars start at y = 4, 24 and 44, so the last one ends at 52 in a box 56 high.
        for (int i = 0; i < 3; ++i)
            p.addRoundedRectangle (3.0f, 4.0f + 20.0f * (float) i, 62.0f, 8.0f, 4.0f);
        add ("Burger.svg", 68, 56, p, iconGrey);
    }
    {
        // Arrow into a tray: store.
        juce::Path p = stroked (polyline ({ { 39.5f, 6.0f }, { 39.5f, 46.0f } }), 8.0f);
        p.addPath (stroked (polyline ({ { 23.0f, 31.0f }, { 39.5f, 47.0f }, { 56.0f, 31.0f } }), 8.0f));
        juce::Path tray;
        tray.startNewSubPath (8.0f, 46.0f);
        tray.lineTo (8.0f, 63.0f);
        tray.quadraticTo (8.0f, 72.0f, 17.0f, 72.0f);
        tray.lineTo (62.0f, 72.0f);
        tray.quadraticTo (71.0f, 72.0f, 71.0f, 63.0f);
        tray.lineTo (71.0f, 46.0f);
        p.addPath (stroked (tray, 8.0f));
        add ("Save.svg", 79, 79, p, iconGrey);
    }
    {
        // A curve through three handles over a base line: the shape browser.
        juce::Path curve;
        curve.startNewSubPath (8.0f, 66.0f);
        curve.cubicTo (40.0f, 66.0f, 44.0f, 16.0f, 75.5f, 16.0f);
        curve.cubicTo (104.0f, 16.0f, 108.0f, 52.0f, 143.0f, 52.0f);
        juce::Path p = stroked (curve, 7.0f);
        // These are the curve's own end and join points, so move both together. With a radius of 8
        // the outer handles touch x = 0 and x = 151, the edges of the view box.
        for (auto pt : { juce::Point<float> (8.0f, 66.0f), juce::Point<float> (75.5f, 16.0f), juce::Point<float> (143.0f, 52.0f) })
            p.addEllipse (pt.x - 8.0f, pt.y - 8.0f, 16.0f, 16.0f);
        p.addPath (stroked (polyline ({ { 4.0f, 79.0f }, { 147.0f, 79.0f } }), 4.0f));
        add ("graphNew.svg", 151, 83, p, graphPink);
    }
    {
        // Pencil pointing to the lower left.
        juce::Path pencil;
        pencil.startNewSubPath (0.0f, -11.0f);
        pencil.lineTo (78.0f, -11.0f);
        pencil.quadraticTo (88.0f, -11.0f, 88.0f, 0.0f);
        pencil.quadraticTo (88.0f, 11.0f, 78.0f, 11.0f);
        pencil.lineTo (0.0f, 11.0f);
        pencil.lineTo (-20.0f, 0.0f);
        pencil.closeSubPath();
        // The band is exactly as high as the pencil's body. Even-odd filling makes it a gap across
        // the shaft, and nothing sticks out at the sides.
        pencil.addRectangle (64.0f, -11.0f, 4.0f, 22.0f);
        pencil.setUsingNonZeroWinding (false);
        pencil.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f));
        // Fit after rotating, because the scale is taken from the turned bounds. The drawing units
        // above are therefore free; the result keeps its proportions and a margin of 3.
        pencil.applyTransform (pencil.getTransformToScaleToFit (juce::Rectangle<float> (85.0f, 84.0f).reduced (3.0f), true));
        add ("Union.svg", 85, 84, pencil, iconGrey, true);
    }
    addShapes ("lock_icon.svg", 87, 116, padlock (87, 116, true), iconGrey);
    addShapes ("col_locked.svg", 101, 135, padlock (101, 135, false), lockedRed);
    addShapes ("col_unlocked.svg", 101, 135, padlock (101, 135, true), unlockedGreen);
    {
        // A circular arrow: back to the start.
        juce::Path arc;
        const float cx = 45.0f, cy = 46.0f, r = 32.0f;
        arc.addCentredArc (cx, cy, r, r, 0.0f, juce::MathConstants<float>::pi * 0.2f, juce::MathConstants<float>::pi * 1.75f, true);
        juce::Path p = stroked (arc, 9.0f);
        // The same angle as the end of the arc above; change both together, or the arrow head
        // leaves the line.
        const float a = juce::MathConstants<float>::pi * 1.75f;
        const juce::Point<float> tip (cx + r * std::sin (a), cy - r * std::cos (a));
        juce::Path head;
        head.addTriangle (tip.x - 4.0f, tip.y - 19.0f, tip.x + 17.0f, tip.y + 2.0f, tip.x - 8.0f, tip.y + 11.0f);
        p.addPath (head.createPathWithRoundedCorners (3.0f));
        add ("init_ico.svg", 90, 87, p, iconGrey);
    }
    {
        // A stepped line of random-looking heights.
        const float ys[] = { 58.0f, 30.0f, 68.0f, 18.0f, 46.0f };
        juce::Path steps;
        steps.startNewSubPath (8.0f, ys[0]);
        for (int i = 0; i < 5; ++i)
        {
            // Five equal treads end at x = 37.2, 66.4, 95.6, 124.8 and 154. The riser after the
            // last is skipped, since it would read past the end of ys.
            const float x1 = 8.0f + 146.0f * (float) (i + 1) / 5.0f;
            steps.lineTo (x1, ys[i]);
            if (i < 4)
                steps.lineTo (x1, ys[i + 1]);
        }
        add ("Frame 120.svg", 162, 85, stroked (steps, 8.0f, false), iconGrey);
    }
    {
        juce::Path wave;
        wave.startNewSubPath (8.0f, 52.0f);
        // Each control point shares its height with the neighbouring anchor, so the curve is level
        // at every anchor and the pieces join without a kink.
        wave.cubicTo (30.0f, 52.0f, 30.0f, 14.0f, 54.0f, 14.0f);
        wave.cubicTo (80.0f, 14.0f, 76.0f, 70.0f, 102.0f, 70.0f);
        wave.cubicTo (124.0f, 70.0f, 128.0f, 32.0f, 146.0f, 32.0f);
        wave.cubicTo (160.0f, 32.0f, 164.0f, 44.0f, 172.0f, 44.0f);
        add ("curve_rnd.svg", 180, 85, stroked (wave, 8.0f), iconGrey);
    }
    {
        juce::Path p;
        juce::Path up, down;
        // Each triangle is rounded on its own, and both measure 34 by 23 before rounding, so the
        // pair looks balanced.
        up.addTriangle (6.0f, 40.0f, 23.0f, 17.0f, 40.0f, 40.0f);
        down.addTriangle (51.0f, 18.0f, 85.0f, 18.0f, 68.0f, 41.0f);
        p.addPath (up.createPathWithRoundedCorners (4.0f));
        p.addPath (down.createPathWithRoundedCorners (4.0f));
        add ("Group 83.svg", 91, 58, p, iconGrey);
    }
    {
        // A die showing five, pips cut out of the face.
        juce::Path p;
        p.setUsingNonZeroWinding (false);
        p.addRoundedRectangle (2.0f, 8.0f, 100.0f, 100.0f, 20.0f);
        const float pip = 15.0f;
        // The pips are placed symmetrically about (52, 58), the centre of the face. None overlap,
        // so even-odd filling leaves five clear holes.
        for (auto pt : { juce::Point<float> (28, 34), juce::Point<float> (76, 34), juce::Point<float> (52, 58),
                         juce::Point<float> (28, 82), juce::Point<float> (76, 82) })
            p.addEllipse (pt.x - pip * 0.5f, pt.y - pip * 0.5f, pip, pip);
        add ("Subtract.svg", 104, 116, p, iconGrey, true);
    }
    add ("settings_ico_2.svg", 112, 112, gear (112.0f), iconGrey, true);
    {
        // A mouse seen from above: body outline, button split, scroll wheel.
        juce::Path body;
        // The corner radius is half the width, which makes both ends half circles.
        body.addRoundedRectangle (12.0f, 4.0f, 24.0f, 40.0f, 12.0f);
        juce::Path p = stroked (body, 3.0f);
        p.addPath (stroked (polyline ({ { 24.0f, 5.0f }, { 24.0f, 12.0f } }), 3.0f));
        p.addRoundedRectangle (22.5f, 13.0f, 3.0f, 8.0f, 1.5f);
        add ("mouseIcon.svg", 48, 48, p, juce::Colours::white);
    }
    return icons;
}
