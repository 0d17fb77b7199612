#include "scale_activity.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::bench {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSpecialties = {"100", "101", "110", "120", "180", "300",
                                               "320", "340", "361", "370", "314", "315"};

// Builds one request line: a flat object writer for our own, escape-free texts.
class RequestText {
 public:
  explicit RequestText(std::string& out) : out_(out) {}

  void Begin(std::string_view group, std::string_view id) {
    out_ += "{\"Group\":\"";
    out_ += group;
    out_ += "\",\"Spell\":{\"Id\":\"";
    out_ += id;
    out_ += "\",\"Episodes\":[";
    episodes_ = 0;
  }
  void BeginEpisode() {
    out_ += episodes_++ ? ",{" : "{";
    Item("Id", std::to_string(episodes_), true);
  }
  void Item(std::string_view name, std::string_view value, bool first = false) {
    if (!first) out_ += ',';
    out_ += '"';
    out_ += name;
    out_ += "\":\"";
    out_ += value;
    out_ += '"';
  }
  void Array(std::string_view name, const std::vector<std::string>& values) {
    out_ += ",\"";
    out_ += name;
    out_ += "\":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) out_ += ',';
      out_ += '"';
      out_ += values[i];
      out_ += '"';
    }
    out_ += ']';
  }
  void EndEpisode() { out_ += '}'; }
  void End() { out_ += "]}}\n"; }

 private:
  std::string& out_;
  int episodes_ = 0;
};

// YYYYMMDD of the day `days` after 1 January 2017.
std::string DateText(int days) {
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2017;
  for (;;) {
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int yearDays = leap ? 366 : 365;
    if (days < yearDays) {
      int month = 0;
      for (;; ++month) {
        const int monthDays = kMonthDays[month] + (month == 1 && leap ? 1 : 0);
        if (days < monthDays) break;
        days -= monthDays;
      }
      char text[9];
      std::snprintf(text, sizeof text, "%04d%02d%02d", year, month + 1, days + 1);
      return text;
    }
    days -= yearDays;
    ++year;
  }
}

std::string TwoDigits(int value) { return std::to_string(100 + value).substr(1); }

class ActivityWriter {
 public:
  ActivityWriter(const ScaleCodes& codes, uint64_t seed) : codes_(codes), random_(seed) {}

  void AdmittedSpell(std::string& out, int number);
  void LargestSpell(std::string& out);
  void AdultCriticalCare(std::string& out, int number);
  void PaediatricCriticalCare(std::string& out, int number);
  void NeonatalCriticalCare(std::string& out, int number);
  void NonAdmitted(std::string& out, int number);
  void Emergency(std::string& out, int number);
  void Renal(std::string& out, int number);

 private:
  std::vector<std::string> Diagnoses(int count);
  std::vector<std::string> Procedures(int count);
  int EpisodeCount();

  const ScaleCodes& codes_;
  ScaleRandom random_;
};

std::vector<std::string> ActivityWriter::Diagnoses(int count) {
  std::vector<std::string> values;
  for (int i = 0; i < count; ++i) {
    const bool comorbidity = i > 0 && random_.Chance(30);
    const auto& pool = comorbidity ? codes_.comorbidities : codes_.diagnoses;
    values.push_back(pool[random_.Skewed(static_cast<uint32_t>(pool.size()))]);
  }
  return values;
}

std::vector<std::string> ActivityWriter::Procedures(int count) {
  std::vector<std::string> values;
  while (static_cast<int>(values.size()) < count) {
    const uint32_t kind = random_.Below(100);
    if (kind < 3 && !codes_.unbundled.empty()) {
      values.push_back(random_.Pick(codes_.unbundled));
    } else if (kind < 6 && !codes_.combinable.empty()) {
      const auto& [first, second] = random_.Pick(codes_.combinable);
      values.push_back(first);
      values.push_back(second);
    } else {
      values.push_back(
          codes_.procedures[random_.Skewed(static_cast<uint32_t>(codes_.procedures.size()))]);
      if (random_.Chance(8) && !codes_.approaches.empty())
        values.push_back(random_.Pick(codes_.approaches));
      if (random_.Chance(5) && !codes_.sites.empty()) values.push_back(random_.Pick(codes_.sites));
    }
  }
  values.resize(count);
  return values;
}

// Mostly one episode; one spell in a hundred has 20 to 40.
int ActivityWriter::EpisodeCount() {
  const uint32_t shape = random_.Below(100);
  if (shape < 60) return 1;
  if (shape < 75) return 2;
  if (shape < 86) return 3;
  if (shape < 93) return 4;
  if (shape < 99) return 5;
  return random_.Between(20, 40);
}

void ActivityWriter::AdmittedSpell(std::string& out, int number) {
  RequestText request(out);
  request.Begin("APC", "APC-" + std::to_string(number));
  const int episodes = EpisodeCount();
  const std::string age =
      std::to_string(random_.Chance(15) ? random_.Between(0, 17) : random_.Between(18, 95));
  const std::string sex = random_.Chance(50) ? "1" : "2";
  const bool dayCase = episodes == 1 && random_.Chance(30);
  const std::string admissionMethod = random_.Chance(40) ? "11" : random_.Chance(80) ? "21" : "22";
  for (int i = 0; i < episodes; ++i) {
    const bool last = i + 1 == episodes;
    request.BeginEpisode();
    request.Item("Age", age);
    request.Item("SEX", sex);
    request.Item("CLASSPAT", dayCase ? "2" : "1");
    request.Item("ADMISORC", "19");
    request.Item("ADMIMETH", admissionMethod);
    request.Item("DISDEST", last ? "19" : "51");
    request.Item("DISMETH", last ? (random_.Chance(2) ? "4" : "1") : "8");
    const std::string& specialty = random_.Pick(kSpecialties);
    request.Item("MAINSPEF", specialty);
    request.Item("TRETSPEF", specialty);
    const int duration = dayCase             ? 0
                         : random_.Chance(5) ? random_.Between(20, 120)
                                             : random_.Between(0, 12);
    request.Item("EpiDur", std::to_string(duration));
    request.Array("Diagnosis", Diagnoses(1 + random_.Skewed(12)));
    request.Array("Procedure", Procedures(random_.Chance(40) ? 0 : 1 + random_.Skewed(8)));
    if (specialty == "314") request.Item("REHABILITATIONDAYS", std::to_string(duration));
    request.EndEpisode();
  }
  request.End();
}

void ActivityWriter::LargestSpell(std::string& out) {
  RequestText request(out);
  request.Begin("APC", "APC-87-EPISODES");
  for (int i = 0; i < 87; ++i) {
    request.BeginEpisode();
    request.Item("Age", "67");
    request.Item("SEX", "1");
    request.Item("CLASSPAT", "1");
    request.Item("ADMISORC", "19");
    request.Item("ADMIMETH", "21");
    request.Item("DISDEST", i == 86 ? "19" : "51");
    request.Item("DISMETH", i == 86 ? "1" : "8");
    const std::string& specialty = random_.Pick(kSpecialties);
    request.Item("MAINSPEF", specialty);
    request.Item("TRETSPEF", specialty);
    request.Item("EpiDur", std::to_string(random_.Between(0, 4)));
    request.Array("Diagnosis", Diagnoses(20));
    request.Array("Procedure", Procedures(24));
    request.EndEpisode();
  }
  request.End();
}

void ActivityWriter::AdultCriticalCare(std::string& out, int number) {
  RequestText request(out);
  request.Begin("ACC", "ACC-" + std::to_string(number));
  const int start = random_.Between(90, 400);
  const int days = random_.Chance(90) ? random_.Between(1, 10) : random_.Between(11, 60);
  const int level3 = random_.Between(0, days);
  const int level2 = random_.Between(0, days - level3);
  request.BeginEpisode();
  request.Item("ACC_CCUF", TwoDigits(random_.Between(1, 5)));
  for (const char* support : {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD"}) {
    request.Item(support, std::to_string(random_.Chance(30) ? random_.Between(1, days) : 0));
  }
  request.Item("CCL2D", std::to_string(level2));
  request.Item("CCL3D", std::to_string(level3));
  request.Item("CC_Start_Date", DateText(start));
  request.Item("CC_Discharge_Date", DateText(start + days - 1));
  request.EndEpisode();
  request.End();
}

void ActivityWriter::PaediatricCriticalCare(std::string& out, int number) {
  static const std::vector<std::string> kActivities = {"51", "52", "53", "57", "58", "13", "14"};
  RequestText request(out);
  request.Begin("PCC", "PCC-" + std::to_string(number));
  const int start = random_.Between(0, 400);
  const int days = random_.Chance(95) ? random_.Between(1, 5) : random_.Between(6, 30);
  const std::string discharge = DateText(start + days - 1);
  const std::string unit = TwoDigits(random_.Between(1, 4));
  const std::vector<std::string> diagnosis = Diagnoses(1);
  for (int day = 0; day < days; ++day) {
    request.BeginEpisode();
    request.Item("CCDate", DateText(start + day));
    request.Item("DISDATE", discharge);
    request.Item("DISMETH", "1");
    request.Item("PCC_CCUF", unit);
    request.Array("CCAC", random_.Chance(90) ? std::vector<std::string>{random_.Pick(kActivities)}
                                             : std::vector<std::string>{});
    request.Array("Diagnosis", diagnosis);
    request.Array("Procedure", {});
    request.EndEpisode();
  }
  request.End();
}

void ActivityWriter::NeonatalCriticalCare(std::string& out, int number) {
  static const std::vector<std::string> kActivities = {"01", "02", "03", "04", "05"};
  RequestText request(out);
  request.Begin("NCC", "NCC-" + std::to_string(number));
  const int start = random_.Between(0, 400);
  const int days = random_.Chance(95) ? random_.Between(1, 5) : random_.Between(6, 30);
  const std::string discharge = DateText(start + days - 1);
  const int born = random_.Between(0, 20);
  const std::string gestation = std::to_string(random_.Between(24, 42));
  const std::string weight =
      std::to_string(random_.Between(1, 4)) + "." + std::to_string(random_.Below(10));
  const std::string unit = random_.Chance(60) ? "01" : "02";
  for (int day = 0; day < days; ++day) {
    request.BeginEpisode();
    request.Item("CCDate", DateText(start + day));
    request.Item("DISDATE", discharge);
    request.Item("DISMETH", "1");
    request.Item("NCC_CCUF", unit);
    request.Item("Age_days", std::to_string(born + day));
    request.Item("GestLen", gestation);
    request.Item("PerWt", weight);
    request.Array("CCAC", random_.Chance(90) ? std::vector<std::string>{random_.Pick(kActivities)}
                                             : std::vector<std::string>{});
    request.EndEpisode();
  }
  request.End();
}

void ActivityWriter::NonAdmitted(std::string& out, int number) {
  RequestText request(out);
  request.Begin("NAC", "NAC-" + std::to_string(number));
  request.BeginEpisode();
  request.Item("Age", std::to_string(random_.Below(96)));
  request.Item("SEX", random_.Chance(50) ? "1" : "2");
  const std::string& specialty = random_.Pick(kSpecialties);
  request.Item("MAINSPEF", specialty);
  request.Item("TRETSPEF", specialty);
  request.Item("FIRSTATT", std::to_string(random_.Between(1, 5)));
  request.Array("Procedure", Procedures(random_.Chance(60) ? 0 : random_.Between(1, 3)));
  request.EndEpisode();
  request.End();
}

void ActivityWriter::Emergency(std::string& out, int number) {
  static const std::vector<std::string> kInvestigations = {"05", "12", "01", "24"};
  static const std::vector<std::string> kTreatments = {"21", "12", "02", "99"};
  static const std::vector<std::string> kPatientGroups = {"10", "20", "30", "40", "50", "60", "70"};
  auto some = [this](const std::vector<std::string>& pool) {
    std::vector<std::string> values;
    for (int count = random_.Between(1, 3); count > 0; --count)
      values.push_back(random_.Pick(pool));
    return values;
  };
  RequestText request(out);
  request.Begin("EM", "EM-" + std::to_string(number));
  request.BeginEpisode();
  request.Item("Age", std::to_string(random_.Below(96)));
  request.Item("AEPatGroup", random_.Chance(2) ? "80" : random_.Pick(kPatientGroups));
  request.Array("Invest", some(kInvestigations));
  request.Array("Treat", some(kTreatments));
  request.EndEpisode();
  request.End();
}

void ActivityWriter::Renal(std::string& out, int number) {
  static const std::vector<std::string> kModalities = {"HD", "HD", "HDF", "PD", "TX"};
  static const std::vector<std::string> kSitesOfCare = {"HOSP", "SAT", "HOME"};
  static const std::vector<std::string> kAccess = {"AVF", "AVG", "TL", "NTL", "PDC"};
  RequestText request(out);
  request.Begin("NRD", "NRD-" + std::to_string(number));
  request.BeginEpisode();
  request.Item("RenalMod", random_.Pick(kModalities));
  request.Item("RenalSite", random_.Pick(kSitesOfCare));
  request.Item("RenalAccess", random_.Pick(kAccess));
  for (const char* virus : {"HBV", "HCV", "HIV"})
    request.Item(virus, random_.Chance(3) ? "POS" : "NEG");
  request.Item("Age", std::to_string(random_.Between(18, 95)));
  request.EndEpisode();
  request.End();
}

}  // namespace

bool WriteScaleActivity(const ScaleCodes& codes, const fs::path& out, int records, uint64_t seed,
                        std::ostream& summary) {
  using Generate = void (ActivityWriter::*)(std::string&, int);
  const std::pair<const char*, Generate> methods[] = {
      {"apc", &ActivityWriter::AdmittedSpell},
      {"acc", &ActivityWriter::AdultCriticalCare},
      {"pcc", &ActivityWriter::PaediatricCriticalCare},
      {"ncc", &ActivityWriter::NeonatalCriticalCare},
      {"nac", &ActivityWriter::NonAdmitted},
      {"em", &ActivityWriter::Emergency},
      {"nrd", &ActivityWriter::Renal}};
  fs::create_directories(out);
  ActivityWriter writer(codes, seed);
  std::string text;
  auto save = [&](const std::string& name, int count) {
    std::ofstream file(out / name, std::ios::binary);
    file << text;
    summary << name << ": " << count << " requests, " << text.size() << " bytes\n";
    text.clear();
    return static_cast<bool>(file);
  };
  for (const auto& [name, generate] : methods) {
    for (int number = 1; number <= records; ++number) (writer.*generate)(text, number);
    if (!save(std::string(name) + ".jsonl", records)) return false;
  }
  writer.LargestSpell(text);
  return save("apc87.jsonl", 1);
}

}  // namespace veltra::bench
