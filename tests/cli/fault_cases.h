// The fault rows of fault_cases_test.cpp, one per fault, grouped by the point of the issue they
// belong to. Placeholders: {veltra} the command, {host} the C host that prepares again, {data}
// the enciphered group-all folder, {plain} its plain tables, {activity} the activity extracts.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace veltra::tool {

enum class Wait { kNothing, kTemporary, kFifoOpen };

struct FaultCase {
  const char* name;               // the point of the issue it covers, and the fault
  const char* setup;              // shell, in the case's folder
  const char* command;            // shell, in the case's folder; its output is what it "said"
  int exitCode;                   // 128 + the signal for a command the signal ended
  std::vector<std::string> said;  // each found in what the command printed
  bool unchanged = true;          // every file of the setup stays as it was, and no file is added
  const char* check = "";         // shell that must succeed afterwards (when files change)
  const char* neverSaid = "";
  // Interruptions: the command runs while `fifo` is fed with the file `feed`; once `wait` holds,
  // `during` runs (with {pid}) until it succeeds, then `signal` is sent (0: the fifo is closed).
  Wait wait = Wait::kNothing;
  int signal = 0;
  const char* feed = "";
  const char* fifo = "in.fifo";
  const char* during = "";
  bool temporariesLeft = false;  // temporaries of earlier files may stay (kill -9)
  bool root = false;             // needs its own tmpfs: skipped unless root
  const char* teardown = "";
};

// big.csv: the APC extract of the fixtures 3000 times over, each copy its own spells.
#define VELTRA_BIG                                                                     \
  "awk -v n=3000 'NR==1{print;next}{a[NR]=$0}END{for(i=1;i<=n;i++)for(j=2;j<=NR;j++){" \
  "p=index(a[j],\",\");print substr(a[j],1,p-1) \"-\" i substr(a[j],p)}}' "            \
  "{activity}/apc.csv > big.csv; "
// plain/: a copy of group-all to edit; data/: enciphered from it.
#define VELTRA_PLAIN "cp -r {plain} plain; "
#define VELTRA_ENCIPHER "{veltra} refdata encrypt plain data > /dev/null; "
#define VELTRA_CUT VELTRA_PLAIN VELTRA_ENCIPHER "rm data/SHA256SUMS; "
#define VELTRA_CHECKS \
  "{veltra} check --data data/; echo \"exit $?\"; {veltra} check --strict --data data/"

// clang-format off
inline const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      // 1: outputs compared with inputs and with each other, as files.
      {"1: -o names the input", "cp {activity}/nrd.csv in.csv",
       "{veltra} group --method NRD --data {data} in.csv -o in.csv", 2,
       {"the output (-o) in.csv is the input in.csv"}},
      {"1: -o names the input as ./name", "cp {activity}/nrd.csv in.csv",
       "{veltra} group --method NRD --data {data} in.csv -o ./in.csv", 2,
       {"the output (-o) ./in.csv is the input in.csv"}},
      {"1: -o names the input through a symbolic link",
       "cp {activity}/nrd.csv in.csv; ln -s in.csv link.csv",
       "{veltra} group --method NRD --data {data} in.csv -o link.csv", 2,
       {"the output (-o) link.csv is the input in.csv"}},
      {"1: --errors names the input through a hard link",
       "cp {activity}/nrd.csv in.csv; ln in.csv hard.csv; echo earlier > out.csv",
       "{veltra} group --method NRD --data {data} in.csv -o out.csv --errors hard.csv", 2,
       {"the errors file (--errors) hard.csv is the input in.csv"}},
      {"1: --errors is -o", "cp {activity}/nrd.csv in.csv; echo earlier > out.csv",
       "{veltra} group --method NRD --data {data} in.csv -o out.csv --errors ./out.csv", 2,
       {"the errors file (--errors) ./out.csv is the output (-o) out.csv"}},
      // 2: temporaries renamed only when the run succeeded.
      {"2: SIGTERM mid-run removes the temporaries",
       VELTRA_BIG "mkfifo in.fifo; echo earlier > out.csv; echo earlier > err.csv",
       "{veltra} group --method APC --data {data} in.fifo -o out.csv --errors err.csv",
       128 + SIGTERM, {}, true, "", "", Wait::kTemporary, SIGTERM, "big.csv"},
      {"2: SIGINT mid-run removes the temporaries",
       VELTRA_BIG "mkfifo in.fifo; echo earlier > out.csv",
       "{veltra} group --method APC --data {data} in.fifo -o out.csv", 128 + SIGINT, {}, true,
       "", "", Wait::kTemporary, SIGINT, "big.csv"},
      {"2: kill -9 leaves temporaries that no one takes for an output",
       VELTRA_BIG "mkfifo in.fifo; echo earlier > out.csv; echo earlier > err.csv",
       "{veltra} group --method APC --data {data} in.fifo -o out.csv --errors err.csv",
       128 + SIGKILL, {}, true, "", "", Wait::kTemporary, SIGKILL, "big.csv", "in.fifo", "", true},
      {"2: an empty input keeps the earlier output", ": > empty.csv; echo earlier > out.csv",
       "{veltra} group --method NRD --data {data} empty.csv -o out.csv", 1,
       {"empty.csv is empty"}},
      {"2: a folder as input is refused", "mkdir folder; echo earlier > out.csv",
       "{veltra} group --method NRD --data {data} folder -o out.csv", 2,
       {"folder is a folder, not a CSV file"}},
      {"2: two runs writing one path leave the output of one of them", VELTRA_BIG,
       "sed 's/^APC-/B-/' big.csv > b.csv; "
       "{veltra} group --method APC --data {data} big.csv -o a.ref 2>/dev/null; "
       "{veltra} group --method APC --data {data} b.csv -o b.ref 2>/dev/null; "
       "{veltra} group --method APC --data {data} big.csv -o out.csv 2>/dev/null & "
       "{veltra} group --method APC --data {data} b.csv -o out.csv 2>/dev/null; wait; "
       "cmp -s out.csv a.ref || cmp -s out.csv b.ref",
       0, {}, false, "test -s out.csv && ! ls -A | grep -q veltra-partial"},
      {"2: refdata encrypt interrupted leaves the folder as it was",
       "mkdir src; cp {plain}/*.csv src/; rm src/Code.csv; mkfifo src/Code.csv; "
       "{veltra} refdata encrypt {plain} dst > /dev/null",
       "{veltra} refdata encrypt --force src dst", 128 + SIGTERM, {}, true, "", "",
       Wait::kTemporary, SIGTERM, "", "src/Code.csv"},
      {"2: refdata encrypt killed leaves the earlier files whole",
       "mkdir src; cp {plain}/*.csv src/; rm src/Code.csv; mkfifo src/Code.csv; "
       "{veltra} refdata encrypt {plain} dst > /dev/null",
       "{veltra} refdata encrypt --force src dst", 128 + SIGKILL, {}, true, "", "",
       Wait::kTemporary, SIGKILL, "", "src/Code.csv", "", true},
      {"2: refdata encrypt on a full disk leaves the folder as it was",
       "mkdir small; mount -t tmpfs -o size=80k tmpfs small; "
       "{veltra} refdata encrypt {plain} small/dst > /dev/null",
       "{veltra} refdata encrypt --force {plain} small/dst", 1,
       {"No space left on device", "small/dst/", "nothing is written"}, true, "", "",
       Wait::kNothing, 0, "", "in.fifo", "", false, true, "umount small"},
      // 3: a full disk stops the run at once, names the file, prints no summary.
      {"3: a full disk fails the run and names the output",
       VELTRA_BIG "mkdir small; mount -t tmpfs -o size=256k tmpfs small; "
       "echo earlier > small/out.csv",
       "{veltra} group --method APC --data {data} big.csv -o small/out.csv", 1,
       {"writing small/out.csv failed after ", " rows of output: No space left on device",
        "small/out.csv is left as it was"},
       true, "", "rows read:", Wait::kNothing, 0, "", "in.fifo", "", false, true, "umount small"},
      // 4: input that is not a CSV extract is refused before any output is opened.
      {"4: binary bytes are not a CSV extract", "head -c 4096 {veltra} > binary.csv",
       "{veltra} group --method NRD --data {data} binary.csv -o out.csv", 2,
       {"binary.csv: line 1 (header): not a CSV extract"}},
      {"4: a header of no item of the method is not a CSV extract",
       "printf 'a,b,c\\n1,2,3\\n' > other.csv",
       "{veltra} group --method NRD --data {data} other.csv -o out.csv", 2,
       {"other.csv: line 1 (header): not a CSV extract: no column of the header is an input "
        "item of NRD"}},
      // 5: a row over the limit is rejected with its line; reading goes on.
      {"5: a row over 1 MiB is rejected with its line",
       "head -2 {activity}/nrd.csv > long.csv; head -c 2097152 /dev/zero | tr '\\0' x >> long.csv; "
       "echo >> long.csv; tail -n +3 {activity}/nrd.csv >> long.csv",
       "{veltra} group --method NRD --data {data} long.csv -o out.csv", 1,
       {"long.csv: line 3: the row is longer than the limit of 1 MiB (--max-row-bytes)"}, false,
       "test $(wc -l < out.csv) -eq 6"},
      {"5: --max-row-bytes sets the limit",
       "head -3 {activity}/nrd.csv > in.csv; echo \"S,1,HD,,,,,,,$(printf '%0150d' 0)\" >> in.csv",
       "{veltra} group --method NRD --data {data} --max-row-bytes 100 in.csv -o out.csv", 1,
       {"in.csv: line 4: the row is longer than the limit of 100 bytes"}, false,
       "test $(wc -l < out.csv) -eq 3"},
      // 6: an input that changed while it was read fails the run.
      {"6: an input changed while read fails the run",
       "cp {activity}/nrd.csv a.csv; mkfifo in.fifo; "
       "{ head -1 a.csv; tail -n +2 a.csv | sed 's/^NRD-/B-/'; } > b.csv; echo earlier > out.csv",
       "{veltra} group --method NRD --data {data} a.csv in.fifo -o out.csv", 1,
       {"a.csv changed while it was read", "nothing is written"}, true, "", "",
       Wait::kFifoOpen, 0, "b.csv", "in.fifo",
       "echo 'NRD-LATE,1,HD,HOSP,AVF,NEG,NEG,NEG,63,x' >> a.csv"},
      // 7: cells that are not UTF-8.
      {"7: a Windows-1252 cell is rejected with its line and cell",
       "printf 'SpellId,Id,RenalMod,Note\\nA,1,HD,caf\\351\\n' > w.csv",
       "{veltra} group --method NRD --data {data} w.csv -o out.csv", 1,
       {"w.csv: line 2: cell 4 is not UTF-8 text (byte 0xE9 at its byte 4); if the file is "
        "Windows-1252, give --encoding windows-1252"},
       false, "test $(wc -l < out.csv) -eq 1"},
      {"7: --encoding windows-1252 converts it",
       "printf 'SpellId,Id,RenalMod,Note\\nA,1,HD,caf\\351 \\200\\n' > w.csv",
       "{veltra} group --method NRD --data {data} --encoding windows-1252 w.csv -o out.csv", 0,
       {}, false, "grep -q \"$(printf 'caf\\303\\251 \\342\\202\\254')\" out.csv"},
      // 8: reference data not read to its end: check warns, --strict fails.
      {"8: Lists cut in half", VELTRA_CUT "truncate -s 4428 data/Lists.csv.enc", VELTRA_CHECKS, 1,
       {"exit 0", "warning: Lists.csv.enc line 322: reading stopped before the end of the text",
        "error: Lists.csv.enc is 4428 bytes long, not a whole number of 8-byte blocks"},
       true},
      {"8: Lists cut at a block boundary", VELTRA_CUT "truncate -s 4424 data/Lists.csv.enc",
       VELTRA_CHECKS, 1,
       {"exit 0", "Lists.csv.enc line 322: reading stopped before the end of the text"}, true},
      {"8: a flipped byte in Lists",
       VELTRA_CUT "printf '\\377' | dd of=data/Lists.csv.enc bs=1 seek=3000 conv=notrunc 2>/dev/null",
       VELTRA_CHECKS, 1, {"exit 0", "Lists.csv.enc line 213: a control byte in the text"}, true},
      {"8: a blank line in the middle of Lists",
       VELTRA_PLAIN "awk 'NR==300{print \"\"}{print}' {plain}/Lists.csv > plain/Lists.csv; "
       VELTRA_ENCIPHER,
       VELTRA_CHECKS, 1,
       {"exit 0", "Lists.csv.enc line 300: reading stopped before the end of the text: the row "
                  "there has 1 field where 3 are expected, and the rows after it are not loaded"},
       true},
      {"8: a row of Lists with one column too many",
       VELTRA_PLAIN "sed -i '300s/$/,extra/' plain/Lists.csv; " VELTRA_ENCIPHER, VELTRA_CHECKS, 1,
       {"exit 0", "Lists.csv.enc line 300: reading stopped before the end of the text: the row "
                  "there has 4 fields where 3 are expected"},
       true},
      {"8: ValidationLists cut in half", VELTRA_CUT "truncate -s 7448 data/ValidationLists.csv.enc",
       VELTRA_CHECKS, 1,
       {"exit 0", "ValidationLists.csv.enc line 736: reading stopped before the end of the text"},
       true},
      {"8: Trimpoint cut in half", VELTRA_CUT "truncate -s 1836 data/Trimpoint.csv.enc",
       VELTRA_CHECKS, 1,
       {"exit 0", "Trimpoint.csv.enc line 43: reading stopped before the end of the text"}, true},
      // 9: SHA256SUMS proves a folder is whole.
      {"9: refdata encrypt writes SHA256SUMS that sha256sum -c and check accept", VELTRA_PLAIN,
       "{veltra} refdata encrypt plain data && (cd data && sha256sum -c --quiet SHA256SUMS) && "
       "{veltra} check --data data/",
       0, {"with SHA256SUMS", "all 7 files match SHA256SUMS"}, false},
      {"9: a file that changed fails check, named",
       VELTRA_PLAIN VELTRA_ENCIPHER
       "printf x | dd of=data/Code.csv.enc bs=1 seek=100 conv=notrunc 2>/dev/null",
       "{veltra} check --data data/", 1,
       {"error: Code.csv.enc differs from its SHA-256 in SHA256SUMS"}},
      {"9: a file SHA256SUMS does not list, and one it lists that is missing",
       VELTRA_PLAIN VELTRA_ENCIPHER "sed -i '/Trimpoint/d' data/SHA256SUMS; "
       "echo \"$(printf '%064d' 0)  README\" >> data/SHA256SUMS",
       "{veltra} check --data data/", 1,
       {"error: Trimpoint.csv.enc is not listed in SHA256SUMS",
        "error: README is listed in SHA256SUMS but cannot be read: No such file or directory"}},
      // 10: a second Prepare that fails keeps the set in force.
      {"10: a second Prepare that fails leaves the first set answering",
       "mkdir cut missing; cp {data}/* cut/; cp {data}/* missing/; "
       "truncate -s 100 cut/TriggerAndRulesToHrg.csv.enc; rm missing/Lists.csv.enc",
       "{host} {data} cut/ missing/ /nonexistent/", 0,
       {"3 failing folders, all replies unchanged"}},
      // 11: what failed, with the system's reason, before the load error's own text.
      {"11: a missing Lists is named before the rule list error",
       "mkdir d; cp {data}/* d/; rm d/Lists.csv.enc", "{veltra} check --data d/", 1,
       {"in d/: cannot open Lists.csv.enc: No such file or directory; RuleDefs.csv.enc line",
        "(InputRules - Rule list missing from list database)"}},
      {"11: a folder in place of RuleDefs",
       "mkdir d; cp {data}/* d/; rm d/RuleDefs.csv.enc; mkdir d/RuleDefs.csv.enc",
       "{veltra} check --data d/", 1, {"cannot open RuleDefs.csv.enc: it is a folder, not a file"}},
      {"11: a symbolic link loop in place of Lists",
       "mkdir d; cp {data}/* d/; rm d/Lists.csv.enc; ln -s Lists.csv.enc d/Lists.csv.enc",
       "{veltra} check --data d/", 1,
       {"cannot open Lists.csv.enc: Too many levels of symbolic links"}},
      {"11: a wrong key is named as the likely cause, never shown", "",
       "VELTRA_REFERENCE_DATA_KEY=k3y-Zq9 {veltra} check --data {data}", 1,
       {"ValidationLists.csv.enc does not decipher to CSV text: the reference data key is "
        "probably wrong"},
       true, "", "k3y-Zq9"},
      {"11: refdata decrypt with a wrong key writes nothing",
       "mkdir dst; echo earlier > dst/Lists.csv",
       "VELTRA_REFERENCE_DATA_KEY=k3y-Zq9 {veltra} refdata decrypt --force {data} dst", 2,
       {"ValidationLists.csv.enc does not decipher to CSV text with this key",
        "nothing is written"},
       true, "", "k3y-Zq9"},
      {"11: refdata encrypt of enciphered tables writes nothing",
       "mkdir src; for f in {data}/*.enc; do cp \"$f\" src/$(basename \"$f\" .enc); done",
       "{veltra} refdata encrypt src dst", 2,
       {"src/ValidationLists.csv is not plain CSV text (it looks enciphered already)"}},
      // 12: the key from a file of its owner's only, never in the environment.
      {"12: a key file others may read is refused", "printf 'secret-k3y' > key; chmod 644 key",
       "{veltra} --key-file key check --data {data}", 2,
       {"the key file key may be read or written by its group or others (mode 0644): make it "
        "its owner's only (chmod 600 key)"},
       true, "", "secret-k3y"},
      {"12: the key from a key file, and from the environment's key file",
       "printf 'secret-k3y\\n' > key; chmod 600 key; cp -r {plain} plain; "
       "{veltra} --key-file key refdata encrypt plain data > /dev/null",
       "{veltra} --key-file key check --data data/ && "
       "VELTRA_REFERENCE_DATA_KEY_FILE=key {veltra} check --data data/",
       0, {"all grouping methods ready"}, false, "", "secret-k3y"},
      {"12: the key leaves the environment of the command",
       "cp -r {plain} plain; VELTRA_REFERENCE_DATA_KEY=secret-k3y {veltra} refdata encrypt "
       "plain data > /dev/null; mkfifo in.fifo; echo '{}' > requests",
       "VELTRA_REFERENCE_DATA_KEY=secret-k3y {veltra} process --data data/ < in.fifo", 0,
       {"{}"}, false, "", "secret-k3y", Wait::kFifoOpen, 0, "requests", "in.fifo",
       "! tr '\\0' '\\n' < /proc/{pid}/environ | grep -q VELTRA_REFERENCE_DATA_KEY && "
       "! grep -qa secret-k3y /proc/{pid}/environ"},
      // 14 and 15: veltra process reads a long line whole; replies are always UTF-8.
      {"14: a 64 MiB line is read and answered",
       "head -c 67108864 /dev/zero | tr '\\0' x > long; echo >> long",
       "{veltra} process --data {data} < long", 0, {"{}"}, false},
      {"15: text that is not UTF-8 and lone surrogates get the malformed-request reply", "",
       "printf '%s\\n' '{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"\\ud800\"}}' "
       "'{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"\\udc00\"}}' | {veltra} process --data {data}; "
       "printf '{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"\\377\"}}\\n' | "
       "{veltra} process --data {data}",
       0, {"{}\n{}\n{}\n"}, false, "", "Success"},
  };
  return cases;
}
// clang-format on

}  // namespace veltra::tool
