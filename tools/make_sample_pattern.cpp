// Writes the sample pattern data/illite_smectite.xy and its known truths
// data/illite_smectite.truth.json: a glycolated illite-smectite (70 % smectite,
// D1 = 17.0 Å, with 30 % illite, D2 = 10.0 Å) measured with Cu Kα from 2 to 60
// °2θ in steps of 0.02°.
//
// Each basal order l lies where the two components' neighbouring reflections
// D1/l and D2/m (m the integer nearest l·D2/D1) put it, interpolated in 1/d by the
// illite fraction. Its integral breadth follows the breadth-Q line the analysis
// fits: β cos θ = λ/L + c·Q, so the analysis of the fitted breadths finds a mean
// size near L = 250 Å. Each reflection is a pseudo-Voigt (η = 0.5) with its Kα2
// copy at half the height, on a sloping background with a low-angle rise, and
// every count is drawn from a Poisson distribution with a fixed seed, so the file
// is the same on every run.
//
//   make_sample_pattern DIR
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/anode.h"
#include "model/diffraction.h"
#include "model/order_q.h"

namespace {

constexpr double kAlpha1 = lemvo::kCopperKalpha1;
constexpr double kAlpha2 = lemvo::kCopperKalpha2;
constexpr double kRatio = lemvo::kKalpha2Ratio;
constexpr double kD1 = 17.0;
constexpr double kD2 = 10.0;
constexpr double kIllite = 0.3;
constexpr double kSize = 250.0;  // Å
constexpr double kSlope = 0.03;  // c of β cos θ = λ/L + c·Q, radians
constexpr double kEta = 0.5;
constexpr double kStart = 2.0;
constexpr double kStep = 0.02;
constexpr int kPoints = 2901;
constexpr std::array<double, 8> kHeights{6000, 900, 1500, 400, 2200, 350, 300, 250};

using lemvo::BraggAngle;
using lemvo::kPi;
using lemvo::PseudoVoigtBreadthFactor;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}
double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

double PseudoVoigt(double x, double centre, double height, double fwhm, double eta) {
    const double u = (x - centre) / fwhm;
    return height *
           (eta / (1.0 + 4.0 * u * u) + (1.0 - eta) * std::exp(-4.0 * std::log(2.0) * u * u));
}

double Background(double twoTheta) {
    return 420.0 - 4.0 * twoTheta + 900.0 * std::exp(-(twoTheta - 2.0) / 2.5);
}

// Uniform numbers in [0, 1) from the raw 32-bit outputs of mt19937, whose
// sequence the language fixes, so the draws do not depend on the library.
class Uniform {
  public:
    explicit Uniform(std::uint32_t seed) : engine_(seed) {}
    double operator()() {
        const std::uint64_t high = engine_() >> 5;  // 27 bits
        const std::uint64_t low = engine_() >> 6;   // 26 bits
        return static_cast<double>((high << 26) | low) / 9007199254740992.0;
    }

  private:
    std::mt19937 engine_;
};

// A Poisson draw: multiplication of uniforms for small means, the transformed
// rejection with squeeze (Hörmann 1993) for larger ones.
std::int64_t Poisson(double mean, Uniform& uniform) {
    if (mean < 10.0) {
        const double limit = std::exp(-mean);
        std::int64_t k = 0;
        double product = uniform();
        while (product > limit) {
            ++k;
            product *= uniform();
        }
        return k;
    }
    const double slam = std::sqrt(mean);
    const double loglam = std::log(mean);
    const double b = 0.931 + 2.53 * slam;
    const double a = -0.059 + 0.02483 * b;
    const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
    const double vr = 0.9277 - 3.6224 / (b - 2.0);
    for (;;) {
        const double u = uniform() - 0.5;
        const double v = uniform();
        const double us = 0.5 - std::fabs(u);
        const double k = std::floor((2.0 * a / us + b) * u + mean + 0.43);
        if (us >= 0.07 && v <= vr) {
            return static_cast<std::int64_t>(k);
        }
        if (k < 0 || (us < 0.013 && v > us)) {
            continue;
        }
        if (std::log(v) + std::log(invalpha) - std::log(a / (us * us) + b) <=
            -mean + k * loglam - std::lgamma(k + 1.0)) {
            return static_cast<std::int64_t>(k);
        }
    }
}

struct Reflection {
    int order = 0;
    int m = 0;
    double d = 0;
    double position = 0;  // °2θ, Kα1
    double height = 0;
    double integralBreadth = 0;  // °2θ
    double fwhm = 0;
    double q = 0;
};

std::string Number(double value, const char* format = "%.6f") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: make_sample_pattern DIR\n"
        "Writes the sample pattern illite_smectite.xy and its known truths\n"
        "illite_smectite.truth.json into the directory DIR (always the same files).\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A directory named like an option is given as ./-x.
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const lemvo::OrderFloats q =
        lemvo::ComputeOrderQ(static_cast<float>(kD1), static_cast<float>(kD2));

    std::vector<Reflection> reflections;
    for (int l = 1; l <= 8; ++l) {
        Reflection r;
        r.order = l;
        r.m = static_cast<int>(std::lround(l * kD2 / kD1));
        const double inverse = r.m > 0 ? (1.0 - kIllite) * l / kD1 + kIllite * r.m / kD2 : l / kD1;
        r.d = 1.0 / inverse;
        r.position = BraggAngle(r.d, kAlpha1);
        r.height = kHeights[static_cast<std::size_t>(l - 1)];
        r.q = q[lemvo::Order(l)];
        const double cosTheta = std::cos(Radians(r.position / 2.0));
        const double betaRadians = (kAlpha1 / kSize + kSlope * r.q) / cosTheta;
        r.integralBreadth = Degrees(betaRadians);
        r.fwhm = r.integralBreadth / PseudoVoigtBreadthFactor(kEta);
        reflections.push_back(r);
    }

    Uniform uniform(20260101u);
    std::string xy =
        "# Lemvo sample pattern: glycolated illite-smectite (70 % smectite 17.0 A, 30 % illite\n"
        "# 10.0 A), Cu K-alpha1 1.540598 A, K-alpha2 1.544426 A, ratio 0.5; made by\n"
        "# tools/make_sample_pattern, truths in illite_smectite.truth.json\n"
        "# 2theta_deg counts\n";
    for (int i = 0; i < kPoints; ++i) {
        const double x = kStart + kStep * i;
        double mean = Background(x);
        for (const Reflection& r : reflections) {
            const double fwhm2 = r.fwhm;  // the Kα2 line is as broad as the Kα1 line
            const double position2 = BraggAngle(r.d, kAlpha2);
            mean += PseudoVoigt(x, r.position, r.height, r.fwhm, kEta);
            mean += PseudoVoigt(x, position2, kRatio * r.height, fwhm2, kEta);
        }
        xy += Number(x, "%.2f") + " " + std::to_string(Poisson(mean, uniform)) + "\n";
    }

    std::string json = "{\n  \"pattern\": \"illite_smectite.xy\",\n";
    json += "  \"mineral\": \"glycolated illite-smectite, 30 % illite\",\n";
    json += "  \"d1\": " + Number(kD1, "%.1f") + ",\n  \"d2\": " + Number(kD2, "%.1f") + ",\n";
    json += "  \"wavelength\": " + Number(kAlpha1) + ",\n  \"wavelength2\": " + Number(kAlpha2) +
            ",\n  \"ratio\": " + Number(kRatio, "%.1f") + ",\n";
    json += "  \"eta\": " + Number(kEta, "%.1f") + ",\n  \"mean_size\": " + Number(kSize, "%.0f") +
            ",\n  \"background\": \"420 - 4*x + 900*exp(-(x - 2)/2.5)\",\n  \"seed\": 20260101,\n";
    json += "  \"peaks\": [\n";
    for (std::size_t i = 0; i < reflections.size(); ++i) {
        const Reflection& r = reflections[i];
        json += "    {\"order\": " + std::to_string(r.order) + ", \"m\": " + std::to_string(r.m) +
                ", \"d\": " + Number(r.d) + ", \"position\": " + Number(r.position) +
                ", \"height\": " + Number(r.height, "%.0f") + ", \"fwhm\": " + Number(r.fwhm) +
                ", \"integral_breadth\": " + Number(r.integralBreadth) + ", \"q\": " + Number(r.q) +
                "}" + (i + 1 < reflections.size() ? ",\n" : "\n");
    }
    json += "  ]\n}\n";

    for (const auto& [name, text] :
         {std::pair<std::string, const std::string&>{"illite_smectite.xy", xy},
          std::pair<std::string, const std::string&>{"illite_smectite.truth.json", json}}) {
        const std::string path = dir + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "make_sample_pattern: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
