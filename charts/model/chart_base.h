#pragma once
// TSCMain: the base of the four chart types. It owns the series store (up to 36 series of
// up to 36 points), the point labels, the legend and captions, the change protocol that
// decides what is recomputed before the next paint, the paint pipeline with its
// off-screen image and supersampling, hit tests on a grayscale mask, hints, the mouse and
// the bitmap export. Chart types plug in through the virtual operations.
//
// Series and points are 1-based in every interface; the store is 0-based.

#include "charts/model/canvas.h"
#include "charts/model/chart_properties.h"
#include "charts/model/primitives.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qv::ui::charts {

inline constexpr int kMaxSeries = 36;
inline constexpr int kMaxPoints = 36;

enum class TLegendAlignment { laLeft = 0, laRight, laTop, laBottom };
enum class TAntiAlias { aaNone = 0, aaLo, aaHi };
enum class TValueFormat { None = 0, Exponent, Fixed, General, Number, Currency };
enum class TCStatus { csNone = 0, csRedraw, csCalcData, csCalcAll };
enum class TCMode { cmDraw = 0, cmDrawSArea, cmCalcSArea };
enum class TClear { clAll = 0, clDataValue, clSeriesLabel, clPointLabel };

extern const std::array<TColor, 12> SColor;

// The placeholder values charts show until a program writes data come from here; tests seed it.
std::mt19937& chartRandom();
void seedChartRandom(unsigned seed);
int randomSampleValue();  // a whole number 1..9

struct TCaption {
    int cpX = 0;
    int cpY = 0;
    std::string cpLabel;
};

struct TSeriesData {
    int sdNData = 0;
    std::vector<std::vector<float>> sdValue;
    std::vector<std::vector<int>> sdDraw;  // empty when the series has no drawing rows
    std::vector<float> sdPercent;          // empty when it has no percent row
    bool hasPercent = false;
    int sdKind = 0;
    std::string sdLabel;
    TColor sdColor = clBlack;
    std::vector<int> sdAData;
};

struct TSArea {
    int Series = 0;
    int Point = 0;
    int Legend = 0;
    Rect R;
};
inline void ClearSArea(TSArea& a) { a = TSArea{}; }
inline bool CompareSArea(const TSArea& a, const TSArea& b) {
    return a.Series == b.Series && a.Point == b.Point && a.Legend == b.Legend;
}

class TLegend {
public:
    TLegendAlignment Alignment() const { return FAlignment; }
    TColor Color() const { return FColor; }
    bool Frame() const { return FFrame; }
    bool Visible() const { return FVisible; }
    int MaxWidth() const { return FMaxWidth; }
    void setAlignment(TLegendAlignment v) { FAlignment = v; changed(); }
    void setColor(TColor v) { FColor = v; changed(); }
    void setFrame(bool v) { FFrame = v; changed(); }
    void setVisible(bool v) { FVisible = v; changed(); }
    void setMaxWidth(int v) {
        if (v < 0 || v > 50 || v == FMaxWidth) return;
        FMaxWidth = v;
        changed();
    }
    std::function<void()> OnChange;

private:
    void changed() {
        if (OnChange) OnChange();
    }
    TLegendAlignment FAlignment = TLegendAlignment::laRight;
    TColor FColor = clWindow;
    bool FFrame = true;
    bool FVisible = true;
    int FMaxWidth = 50;
};

// Shift state of a click.
using TShiftState = unsigned;

class TSCMain {
public:
    explicit TSCMain(ChartBackend& backend);
    virtual ~TSCMain();
    TSCMain(const TSCMain&) = delete;
    TSCMain& operator=(const TSCMain&) = delete;

    // The class name a form file gives ("TBarChart", ...).
    virtual const char* className() const = 0;
    virtual const ChartPropertyList& properties() const = 0;
    // By name, without regard to case; false when the chart publishes no such property.
    bool setProperty(std::string_view name, const PropValue& value);
    bool getProperty(std::string_view name, PropValue& value);
    // A value as a form file writes it: a number, a text, an enumeration member name or a
    // set "[a,b]". False when the name or the value is not understood.
    bool setPropertyText(std::string_view name, std::string_view text);
    // Publishes every property of this chart as object name into a table.
    void publishTo(core::PropertyTable& table, std::string_view objectName);

    // The control.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void setBounds(int width, int height);
    FontSpec Font() const { return FFont; }
    void setFont(const FontSpec& font);
    bool ShowHint = false;
    std::string Hint;
    bool DesignState = false;
    // Called when the control must repaint.
    std::function<void()> OnInvalidate;
    // Where focus marks are drawn between paints (the shown image); may be null.
    void setControlSurface(Surface* s) { FControl = s; }

    // Events.
    std::function<void(TSCMain&)> OnChange;
    std::function<void(TSCMain&)> OnAfterDraw;
    std::function<void(TSCMain&, int series, int point, int legend, std::string& hint)> OnGetHint;
    std::function<void(TSCMain&, TShiftState, int series, int point, int legend)> OnClickOnChart;
    // A failed export is reported here (it never reaches the property writer).
    std::function<void(TSCMain&, const std::string& message)> OnExportError;

    // Properties of the base.
    int NSeries() const { return FNSeries; }
    int NPoint() const { return FNPoint; }
    void setNSeries(int n);
    void setNPoint(int n);
    int BorderWidth() const { return FBorderWidth; }
    void setBorderWidth(int v);
    const std::string& TopCaption() const { return FTopCaption.cpLabel; }
    const std::string& BottomCaption() const { return FBottomCaption.cpLabel; }
    void setTopCaption(std::string v);
    void setBottomCaption(std::string v);
    TColor ForeColor() const { return FForeColor; }
    TColor BackColor() const { return FBackColor; }
    void setForeColor(TColor c);
    void setBackColor(TColor c);
    TLegend& Legend() { return FLegend; }
    TAntiAlias AntiAlias() const { return FAntiAlias; }
    void setAntiAlias(TAntiAlias a);
    bool Chart3D() const { return FChart3D; }
    void setChart3D(bool v);
    TValueFormat ValueFormat() const { return FValueFormat; }
    void setValueFormat(TValueFormat v);

    // The property families.
    void setDataValueProperty(int s, int p, long double v);
    long double dataValueProperty(int s, int p) const;
    void setSeriesLabelProperty(int n, std::string v);
    const std::string& seriesLabelProperty(int n) const;
    void setSeriesColorProperty(int n, TColor c);
    TColor seriesColorProperty(int n) const;
    void setPointLabelProperty(int n, std::string v);
    const std::string& pointLabelProperty(int n) const;

    // Bitmap export.
    std::string BitmapImagename;
    std::string BitmapAntiAlias;
    int BitmapImageH = 0;
    int BitmapImageW = 0;
    int BitmapImageB = 0;
    void SetBitmapString(std::string_view value);
    const std::string& lastExportError() const { return FExportError; }

    // The store.
    static bool InRange(int mn, int mx, int v) { return mn <= v && v <= mx; }
    bool InSeriesRange(int s) const { return InRange(1, FNSeries, s); }
    bool InPointRange(int p) const { return InRange(1, FNPoint, p); }
    bool InDataRange(int s, int p) const { return InSeriesRange(s) && InPointRange(p); }
    void sdNewSeries(int NData, int NAData, bool Draw, bool Percent);
    void sdReAllocData(int s, int NData, int NAData, bool Draw, bool Percent);
    void sdSetValue(int s, int p, float v, int row = 1);
    float sdGetValue(int s, int p, int row = 1) const;
    void sdSetDraw(int s, int p, int v, int row = 1);
    int sdGetDraw(int s, int p, int row = 1) const;
    void sdSetPercent(int s, int p, float v);
    float sdGetPercent(int s, int p) const;
    void sdSetKind(int s, int k);
    int sdGetKind(int s) const;
    void sdSetLabel(int s, std::string label);
    std::string sdGetLabel(int s) const;
    void sdSetColor(int s, TColor c);
    TColor sdGetColor(int s) const;
    void sdSetAData(int s, int k, int v);
    int sdGetAData(int s, int k) const;
    void sdDeleteSeries(int s);
    void DeleteSeries(int s);
    void SetSeriesLabel(int s, std::string text);
    void SetPointLabel(int p, std::string text);
    std::string GetPointLabel(int p) const;
    void SetColorTorvin(int n, TColor c);
    void SetDataValues(int s, int p, float v);

    void BeginUpdate();
    void EndUpdate();
    void Changed();
    void CUpdate(TCStatus status);
    TCStatus status() const { return FCStatus; }

    virtual void SwapSeries(int s1, int s2);
    virtual void SHLPoint(int n);
    virtual void SHRPoint(int n);
    virtual void ClearData(TClear what);

    // Painting: renders when the status asks for it, then copies the image to screen.
    void Paint(Surface& screen);
    void CalcChart(Canvas& c, Rect r, int border);
    void CalcArea(Canvas& c, Rect& r);
    void RenderChart(Canvas& c, Rect r, bool drawText, int border);
    bool DrawLegend(Canvas& c, TCMode mode, bool drawText, TSArea& area, Point p);
    void DrawLegendFocus(Canvas& c, const TSArea& area);
    bool PtInChart(int x, int y, TSArea& area);
    void CopyToBitmap(Surface& bitmap, bool antiAlias, int width, int height, int border);
    static void ShrinkBitmap1(const Surface& src, Surface& dest);
    static void ShrinkBitmap2(const Surface& src, Surface& dest);

    // Mouse and hints.
    void CalcHint(Point p);
    void MouseMove(int x, int y);
    void MouseDown(bool leftButton, int x, int y);
    void MouseUp(TShiftState shift, int x, int y);
    virtual void MouseLeave();
    const TSArea& hoverArea() const { return FSArea; }

    std::string ValueLabelF(float value) const;
    static std::string PercentLabelF(bool parenthesis, float value);

    // Geometry of the last recalculation.
    Rect chartArea() const { return FRCArea; }
    Rect legendRect() const { return FRLegend; }
    int legendColumns() const { return FLCol; }
    int legendLabelWidth() const { return FLWidth; }
    int bottomCaptionTop() const { return FBottomCaption.cpY; }
    int fontScale() const { return FFontScale; }
    Surface* image() { return FBitmap.get(); }
    ChartBackend& backend() { return FBackend; }

protected:
    virtual void NSeriesChanged(int newSeries) = 0;
    virtual void NPointChanged(int oldPoint) = 0;
    virtual void LegendLabel(int index, std::string& text) = 0;
    virtual void CalcPlotArea(Canvas& c, Rect r) = 0;
    virtual void CalcChartData() = 0;
    virtual void DrawChart(Canvas& c, bool drawText) = 0;
    virtual bool CalcSArea(Canvas& c, Point p, TSArea& area) = 0;
    virtual void DefaultHint(const TSArea& area, std::string& text) = 0;
    virtual void DrawFocus(Canvas& c, const TSArea& area, bool show) = 0;

    bool FMB_IsBlack(int x, int y) const;
    std::string legendLabel(int i) {
        std::string t;
        LegendLabel(i, t);
        return t;
    }
    // The base's published properties, in the groups the chart types publish them in.
    static void addBitmapProperties(ChartPropertyList& list);
    static void addFamilies(ChartPropertyList& list, bool colorFamily);
    static void addCountProperties(ChartPropertyList& list);
    static void addLookProperties(ChartPropertyList& list);
    static void addValueFormatProperty(ChartPropertyList& list);
    static void addEventProperties(ChartPropertyList& list);
    std::map<std::string, std::string, core::NameLess> FEventNames;

    std::vector<TSeriesData> FSeries;
    std::vector<std::string> FPLabel;
    int FNSeries = 0;
    int FNPoint = 0;
    TLegend FLegend;
    int FLCol = 1;
    int FLWidth = 0;
    Rect FRLegend;
    int FBorderWidth = 15;
    TCaption FTopCaption, FBottomCaption;
    TColor FForeColor = clWindowText;
    TColor FBackColor = clWindow;
    TAntiAlias FAntiAlias = TAntiAlias::aaLo;
    bool FChart3D = true;
    TValueFormat FValueFormat = TValueFormat::None;
    TCStatus FCStatus = TCStatus::csNone;
    bool FUpdated = true;
    bool FTempHintOff = true;
    Point FOldSize;
    std::unique_ptr<Surface> FBitmap;
    TSArea FSArea;
    bool FMouseDown = false;
    Rect FRCArea;
    int FFontScale = 1;
    std::unique_ptr<Surface> FMB;

private:
    void sdReAllocPoint(int oldPoint);
    void sdShiftValue(int shift);
    void CreateFMB();
    void invalidate();

    ChartBackend& FBackend;
    Surface* FControl = nullptr;
    int FWidth = 320;
    int FHeight = 220;
    FontSpec FFont;
    std::string FExportError;

    std::vector<long double> FDataValue = std::vector<long double>(kMaxSeries * kMaxPoints, 0.0L);
    std::array<std::string, kMaxSeries> FSeriesLabelP;
    std::array<TColor, kMaxSeries> FSeriesColorP{};
    std::array<std::string, kMaxPoints> FPointLabelP;
};

}  // namespace qv::ui::charts
