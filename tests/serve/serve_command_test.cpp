// `veltra serve` as a command: its usage errors, its failures (the reference data, a port that
// is taken) with what to do, and a run that prints the address and stops on a signal with the
// counts of what it answered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "serve_fixture.h"

namespace veltra::testing {
namespace {

int Serve(const std::string& arguments, std::string& output) {
  return RunCommand(std::string("'") + ToolPath() + "' serve " + arguments + " 2>&1", &output);
}

TEST(ServeCommand, RefusesBadUsageWithTwo) {
  std::string output;
  for (const std::string& arguments : {std::string(""), "--data " + DemoData() + " --port 70000",
                                      "--data " + DemoData() + " --max-body 10"}) {
    EXPECT_EQ(Serve(arguments, output), 2) << arguments << ": " << output;
  }
}

TEST(ServeCommand, FailsOnReferenceDataItCannotOpen) {
  std::string output;
  EXPECT_EQ(Serve("--data /nonexistent/folder/ --port 0", output), 1);
  EXPECT_NE(output.find("cannot open the reference data /nonexistent/folder/"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("token"), std::string::npos) << output;
}

TEST(ServeCommand, SaysWhatToDoWhenThePortIsTaken) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof(address);
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  std::string output;
  EXPECT_EQ(Serve("--data " + DemoData() + " --port " + std::to_string(ntohs(address.sin_port)),
                  output),
            1);
  EXPECT_NE(output.find("--port"), std::string::npos) << output;
  close(taken);
}

TEST(ServeCommand, WarnsOfAnAddressOtherThanThisMachinesAlone) {
  // 192.0.2.1 is kept for documentation: no machine has it, so nothing is ever served there.
  std::string output;
  EXPECT_EQ(Serve("--data " + DemoData() + " --host 192.0.2.1 --port 0", output), 1);
  EXPECT_NE(output.find("warning: serving on 192.0.2.1, not on this machine alone"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("cannot listen on 192.0.2.1"), std::string::npos) << output;
  EXPECT_EQ(Serve("--data /nonexistent/folder/ --host 127.0.0.1 --port 0", output), 1);
  EXPECT_EQ(output.find("warning"), std::string::npos) << output;
}

TEST(ServeCommand, PrintsTheAddressWithItsTokenAndStopsOnASignal) {
  const std::string work = FreshWorkFolder("serve-command-" + std::to_string(getpid()));
  const std::string command =
      "'" + std::string(ToolPath()) + "' serve --data '" + DemoData() + "' --port 0 > '" + work +
      "out' 2> '" + work + "err' & server=$!; "
      "for i in $(seq 100); do grep -q 'token=' '" + work + "out' && break; sleep 0.1; done; "
      "kill -TERM $server; wait $server; echo \"exit $?\"; cat '" + work + "out' '" + work + "err'";
  std::string output;
  ASSERT_EQ(RunCommand(command, &output), 0);
  EXPECT_EQ(output.rfind("exit 0\n", 0), 0u) << output;
  EXPECT_NE(output.find("1 reference set: "), std::string::npos) << output;
  EXPECT_NE(output.find("http://127.0.0.1:"), std::string::npos) << output;
  const std::size_t token = output.find("/#token=");
  ASSERT_NE(token, std::string::npos) << output;
  EXPECT_EQ(output.find_first_not_of("0123456789abcdef", token + 8), token + 8 + 64) << output;
  EXPECT_NE(output.find("stopped; answered 0 page files and 0 API calls"), std::string::npos)
      << output;
}

// Sets enciphered with another key open with the run's key (--key-file) and not without it; the
// key is in nothing the command prints.
TEST(ServeCommand, OpensTheSetsWithTheRunsKey) {
  const std::string work = FreshWorkFolder("serve-key-" + std::to_string(getpid()));
  const std::string key = "serve-test-key-7f3a";
  const std::string keyFile = work + "key";
  std::ofstream(keyFile) << key << "\n";
  ASSERT_EQ(chmod(keyFile.c_str(), 0600), 0);
  const std::string tool = "'" + std::string(ToolPath()) + "' --key-file '" + keyFile + "' ";
  ASSERT_EQ(RunCommand(tool + "refdata encrypt --force '" + SourceDir() + "/data/demo/reference/' '" +
                           work + "data/' >/dev/null"),
            0);
  std::string output;
  const std::string command =
      tool + "serve --data '" + work + "data/' --port 0 > '" + work + "out' 2>&1 & server=$!; " +
      "for i in $(seq 100); do grep -q 'token=' '" + work + "out' && break; sleep 0.1; done; " +
      "kill -TERM $server; wait $server; echo \"exit $?\"; cat '" + work + "out'";
  ASSERT_EQ(RunCommand(command, &output), 0);
  EXPECT_EQ(output.rfind("exit 0\n", 0), 0u) << output;
  EXPECT_NE(output.find("1 reference set: data"), std::string::npos) << output;
  EXPECT_EQ(output.find(key), std::string::npos) << output;
  EXPECT_EQ(Serve("--data '" + work + "data/' --port 0", output), 1);
  EXPECT_NE(output.find("cannot open the reference data"), std::string::npos) << output;
  EXPECT_EQ(output.find(key), std::string::npos) << output;
}

}  // namespace
}  // namespace veltra::testing
