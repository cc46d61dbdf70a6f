#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "tests/common/TestKit.h"
#include "tests/robot/RobotDoubles.h"

namespace velnari {
namespace {

using test::Lines;
using test::TRobotRig;

const std::string ScenarioDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "scenarios").string();

std::string Shipped(const std::string& name) {
  auto text = LoadScenarioFile(ScenarioDir + "/" + name + ".ini");
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

// The AlwaysPrompts and the log-in step shared by the small scenarios below.
const std::string Always =
    "AlwaysPrompt1=$\nAlwaysPrompt1_action=++\nAlwaysPrompt2=Timer Expired\nAlwaysPrompt2_action=103\n";

class ScenarEngine : public testing::Test {
 protected:
  ScenarEngine() : Loop(MakePollEventLoop(TClockMode::Virtual)), Rig(*Loop) {}

  TTelnetScenar& Robot() { return *Rig.Robot; }
  test::TFakeTnCnx& Cnx() { return *Rig.Cnx; }
  // Lets posted calls and due timers run, up to `span` of virtual time.
  void Pass(TLoopDuration span) {
    ProcessEventsUntil(*Loop, [] { return false; }, span);
  }
  void StartShipped() {
    Robot().Dico_InsertOrModif("Telnetlogin", "velnadm");
    Robot().Dico_InsertOrModif("Telnetpass", "secret");
    Rig.Start(Shipped("Inicontent"));
  }

  TScopedMemoryTrace Silent{false};
  std::unique_ptr<TEventLoop> Loop;
  TRobotRig Rig;
};

// ------------------------------------------------------------------------------------------------
// Tags and dictionary

struct TTagCase {
  const char* Text;
  const char* Expected;
};

TEST_F(ScenarEngine, InterpretsDictionaryTags) {
  Robot().Dico_InsertOrModif("adsllogin", "jdupont@velnari");
  Robot().Dico_InsertOrModif("adslPWD", "s3cret");
  Robot().Dico_InsertOrModif("k", "V");
  const TTagCase cases[] = {
      {"pppoe 0 -o -if ppp0 -encap llc -auth chap -user @!adsllogin!@ -pass @!adslPWD!@ -vpi 8 -vci 35",
       "pppoe 0 -o -if ppp0 -encap llc -auth chap -user jdupont@velnari -pass s3cret -vpi 8 -vci 35"},
      {"no closing @!k here", "no closing @!k here"},
      {"unknown [@!nothing!@]", "unknown []"},
      {"@!k!@@!K!@", "VV"},
      {"!@ before @!k", "!@ before "},
      {"cut @!k!", "cut @!k!"},
      // The "@" that closes a tag may open the next one with the "!" after it.
      {"@!k!@!@", "V"},
      {"@!k!@!k!@", "VV"},
      {"end @!k!@", "end V"},
  };
  for (const auto& c : cases) EXPECT_EQ(Robot().interpret_commande(c.Text), c.Expected) << c.Text;
}

TEST_F(ScenarEngine, DictionaryKeysIgnoreLetterCase) {
  EXPECT_EQ(Robot().Dico_InsertOrModif("AdslLogin", "a"), 0);
  EXPECT_EQ(Robot().Dico_InsertOrModif("Other", "b"), 1);
  EXPECT_EQ(Robot().Dico_InsertOrModif("adsllogin", "c"), 0);
  EXPECT_EQ(Robot().ListkeyWord(), (std::vector<std::string>{"AdslLogin", "Other"}));
  EXPECT_EQ(Robot().ReadDico("ADSLLOGIN"), "c");
  EXPECT_EQ(Robot().ReadDico("missing"), "");
}

using TClose = test::TScriptedInputHost::TClose;

TEST_F(ScenarEngine, InputTagsAskStoreAndExpand) {
  test::TScriptedInputHost host;
  Robot().SetWindowHost(&host);
  Robot().Dico_InsertOrModif("k", "V");
  host.Answers = {{"bob"}, {"<@!k!@>"}, {"e", TClose::Escape}, {"e", TClose::Button}};
  EXPECT_EQ(Robot().interpret_commande("user @_name_@ again @!name!@"), "user bob again bob");
  EXPECT_EQ(Robot().ReadDico("name"), "bob");
  // A typed value that holds a dictionary tag is expanded by the second pass.
  EXPECT_EQ(Robot().interpret_commande("@_x_@"), "<V>");
  // The empty name, and a tag never closed, which takes the rest of the text with it. The value
  // is the field's text however the dialog was closed.
  EXPECT_EQ(Robot().interpret_commande("[@__@] @_open and _@ @_rest"), "[e] e ");
  EXPECT_EQ(host.Shown.size(), 4u);
  // Without a window host the dialog closes at once: every input tag is worth the empty text.
  Robot().SetWindowHost(nullptr);
  EXPECT_EQ(Robot().interpret_commande("a@_y_@b"), "ab");
  EXPECT_EQ(Robot().ReadDico("y"), "");
}

TEST_F(ScenarEngine, InputTagShowsTheActionsExplanation) {
  test::TScriptedInputHost host;
  host.Answers = {{"4242"}};
  Robot().SetWindowHost(&host);
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=code @_Code_@\ntxt_Code=<b>Le code</b>\n"
            "prompt1=$\nprompt1_action=3\n[Action_3]\ncmd=again @!Code!@\n");
  Cnx().Deliver("login: ");
  // The dialog's caption and label name the value; the step's "txt_" text explains it.
  EXPECT_EQ(host.Shown, (std::vector<std::string>{"Code|Code|<b>Le code</b>"}));
  // The typed value is then the dictionary's, for the steps that follow.
  Cnx().Deliver("$ ");
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"code 4242", "again 4242"}));
  EXPECT_EQ(host.Shown.size(), 1u);
}

TEST_F(ScenarEngine, StopClosesTheInputDialogAndTypesNothing) {
  test::TScriptedInputHost host;
  host.WhileShown = [this](TWindowModel& dialog) {
    Robot().Stop();
    EXPECT_FALSE(dialog.Visible());
  };
  Robot().SetWindowHost(&host);
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=code @_Code_@\n");
  Cnx().Deliver("login: ");
  EXPECT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(Robot().statut(), statut_Interupted);
  EXPECT_TRUE(Cnx().Sent.empty());
}

TEST_F(ScenarEngine, OutputArrivingWhileTheInputDialogIsUpBelongsToTheStepBefore) {
  test::TScriptedInputHost host;
  host.Answers = {{"4242"}};
  // The rest of the router's output comes while the user types; it would complete General's
  // "login:" again.
  host.WhileShown = [this](TWindowModel&) { Cnx().Deliver("login: "); };
  Robot().SetWindowHost(&host);
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=code @_Code_@\nprompt1=$\n"
            "prompt1_action=3\n[Action_3]\ncmd=next\n");
  Cnx().Deliver("login: ");
  // The step being entered is carried out once, and nothing runs ahead of it.
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"code 4242"}));
  EXPECT_EQ(Robot().indiceAction(), 2);
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  Cnx().Deliver("$ ");
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"code 4242", "next"}));
}

TEST_F(ScenarEngine, SectionsNamingABlocReloadGeneralsCaption) {
  Robot().Dico_InsertOrModif("who", "A");
  Rig.Start("[General]\nbloc1=one @!who!@\nbloc2=two @!who!@\nbloc150=last\nbloc151=none\nprompt1=login:\n"
            "prompt1_action=2\n[Action_2]\ncmd=x\nbloc2=whatever\nbloc-1=x\nbloc02=x\nBLOC150=y\n");
  EXPECT_EQ(Robot().ReadDico("bloc1"), "one A");
  EXPECT_EQ(Robot().ReadDico("bloc151"), "");
  Robot().Dico_InsertOrModif("who", "B");
  Cnx().Deliver("login: ");
  // Only the captions the section names are read again, from General, with today's values.
  EXPECT_EQ(Robot().ReadDico("bloc1"), "one A");
  EXPECT_EQ(Robot().ReadDico("bloc2"), "two B");
  EXPECT_EQ(Robot().ReadDico("bloc150"), "last");
  EXPECT_EQ(Robot().ReadDico("bloc-1"), "");
}

// ------------------------------------------------------------------------------------------------
// Prompt lists

TEST_F(ScenarEngine, AlwaysPromptsJoinEachSectionUnlessAlreadyCovered) {
  StartShipped();
  // General awaits "Timer Expired" itself, so only "$" is added.
  EXPECT_EQ(Robot().PromptList(), (std::vector<std::string>{"login:", "Timer Expired", "$"}));
  Cnx().Deliver("login: ");
  EXPECT_EQ(Robot().PromptList(), (std::vector<std::string>{"Password:", "$", "Timer Expired"}));
}

TEST_F(ScenarEngine, AGapEndsThePromptListAndAlwaysPromptsNumberOn) {
  Rig.Start("[General]\n" + Always + "prompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=x\nprompt1=one\n"
            "prompt1_action=7\nprompt3=three\nprompt3_action=8\n");
  Cnx().Deliver("login:");
  EXPECT_EQ(Robot().PromptList(), (std::vector<std::string>{"one", "$", "Timer Expired"}));
  // "$" is now prompt2 of the section, with the AlwaysPrompt's action.
  Cnx().Deliver("$ ");
  EXPECT_EQ(Robot().indiceAction(), 3);
}

TEST_F(ScenarEngine, ASectionEnteredAgainAddsNoAlwaysPromptTwiceEvenAnEmptyOne) {
  // An empty AlwaysPrompt occurs in no prompt and no prompt occurs in it: only its own earlier
  // copy shows that it was added already.
  Rig.Start("[General]\nAlwaysPrompt1=\nAlwaysPrompt2=$\nAlwaysPrompt2_action=9\nprompt1=login:\nprompt1_action=2\n"
            "[Action_2]\ncmd=x\nprompt1=again\nprompt1_action=2\n");
  Cnx().Deliver("login: ");
  const std::vector<std::string> list = {"again", "", "$"};
  EXPECT_EQ(Robot().PromptList(), list);
  for (int i = 0; i < 3; ++i) Cnx().Deliver("again");
  EXPECT_EQ(Robot().PromptList(), list);
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"x", "x", "x", "x"}));
}

TEST_F(ScenarEngine, FirstPromptOfTheListWinsWhereverItStands) {
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\nprompt2=$\nprompt2_action=3\n[Action_2]\ncmd=two\n"
            "[Action_3]\ncmd=three\n");
  Cnx().Deliver("$ welcome\r\nlogin: ");
  EXPECT_EQ(Robot().indiceAction(), 2);
}

TEST_F(ScenarEngine, ShortPromptMatchesAnyAnswerHoldingItInAnyCase) {
  Robot().ExternalAction = [](TTelnetScenar&, const std::string&, const std::string&) { return std::string(); };
  StartShipped();
  for (const char* answer : {"login: ", "Password: ", "$ "}) Cnx().Deliver(answer);
  ASSERT_EQ(Robot().indiceAction(), 40);
  // Walk to the reboot step: every answer "$" moves on by one or to the next numbered step.
  while (Robot().indiceAction() != 20 && Robot().statut() == statut_waitingprompt) Cnx().Deliver("$ ");
  ASSERT_EQ(Robot().indiceAction(), 20);
  // "r" is awaited: the echo of "reboot" is enough, and "R" counts as well.
  Cnx().Deliver("REBOOT");
  EXPECT_EQ(Robot().indiceAction(), 21);
}

TEST_F(ScenarEngine, PromptsAreTrimmedAndAnEmptyOneMatchesNothing) {
  Rig.Start("[General]\nprompt1=\nprompt1_action=5\nprompt2=  Ok  \nprompt2_action=2\n[Action_2]\ncmd=x\n");
  Cnx().Deliver("xx ok xx");
  EXPECT_EQ(Robot().indiceAction(), 2);
}

// ------------------------------------------------------------------------------------------------
// Answers arriving at awkward moments

TEST_F(ScenarEngine, AnswerArrivingDuringTheSendIsEvaluatedOnceAfterIt) {
  StartShipped();
  int sends = 0;
  Cnx().OnSend = [&sends](test::TFakeTnCnx& cnx, std::string_view sent) {
    ++sends;
    // The router answers the log-in before Send has returned.
    if (sent == "velnadm\r") cnx.Deliver("velnadm\r\nPassword: ");
  };
  Cnx().Deliver("login: ");
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"velnadm", "secret"}));
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(Robot().indiceAction(), 3);
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
}

TEST_F(ScenarEngine, OutputIsAccumulatedUntilAPromptCompletes) {
  StartShipped();
  Cnx().Deliver("Velnari ADSL\r\nlog");
  EXPECT_EQ(Robot().statut(), statut_waitingfirstprompt);
  Cnx().Deliver("in: ");
  EXPECT_EQ(Robot().indiceAction(), 2);
}

TEST_F(ScenarEngine, NulBytesInTheOutputDoNotHideThePrompt) {
  StartShipped();
  Cnx().Deliver(std::string("banner\r\0more\r\0login: ", 21));
  EXPECT_EQ(Robot().indiceAction(), 2);
}

TEST_F(ScenarEngine, FloodIsBoundedAndAPromptAfterItStillCounts) {
  StartShipped();
  const std::string chunk(2048, 'x');
  for (int i = 0; i < 512; ++i) Cnx().Deliver(chunk);  // one megabyte without a prompt
  EXPECT_EQ(Robot().statut(), statut_waitingfirstprompt);
  Cnx().Deliver("log");
  Cnx().Deliver("in:");
  EXPECT_EQ(Robot().indiceAction(), 2);
  // The answer that completed the step was kept to its bounded size.
  EXPECT_LT(Robot().AllScript().size(), TTelnetScenar::MaxAnswerBytes + 1024);
}

TEST_F(ScenarEngine, LateAnswersAfterTheEndAreIgnored) {
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=exit\nNormalTerminaison=True\n");
  Cnx().Deliver("login: ");
  ASSERT_EQ(Robot().statut(), statut_NormalTerminaison);
  const auto events = Rig.Events;
  Cnx().Deliver("login: Timer Expired $");
  Robot().ReponseExterne("Ok");
  EXPECT_EQ(Rig.Events, events);
  EXPECT_EQ(Rig.Count("OnExit"), 1);
}

TEST_F(ScenarEngine, LateTimerExpiredAfterANormalEndRaisesNothingMore) {
  // The reboot step times out and still ends normally: the pseudo-answer must not run the end of
  // the run a second time.
  Rig.Robot->ExternalAction = [](TTelnetScenar&, const std::string& action, const std::string&) {
    return action == "Reboot" ? std::string() : std::string("Nada");
  };
  Rig.Start("[General]\nTimerMax=3\nprompt1=login:\nprompt1_action=21\n[Action_21]\ntype=extern\ncmd=Reboot\n"
            "prompt1='Ok'\nprompt1_action=110\ndefaultaction=110\n[Action_110]\ntype=extern\ncmd=exit\n"
            "NormalTerminaison=True\n");
  Cnx().Deliver("login: ");
  ASSERT_EQ(Robot().statut(), statut_waitingprompt);
  Pass(TLoopDuration(5000));
  EXPECT_EQ(Robot().statut(), statut_NormalTerminaison);
  EXPECT_EQ(Rig.Count("OnNormalExit"), 1);
  EXPECT_EQ(Rig.Count("OnExit"), 1);
}

// ------------------------------------------------------------------------------------------------
// Extern steps

TEST_F(ScenarEngine, ExternAnswerRoutesTheStep) {
  std::vector<std::string> calls;
  Robot().ExternalAction = [&calls](TTelnetScenar&, const std::string& action, const std::string& last) {
    calls.push_back(action + "|" + last);
    return std::string("Error");
  };
  Rig.Start(Shipped("Inicontent"));
  Cnx().Deliver("$ ");  // General's "$" leads to action 1, the account request
  EXPECT_EQ(calls, (std::vector<std::string>{"TelnetIdent|$ "}));
  EXPECT_EQ(Robot().statut(), statut_anormalTerminaison);
  EXPECT_EQ(Robot().indiceAction(), 101);
}

TEST_F(ScenarEngine, OutputArrivingWhileAnExternStepRunsIsNotTheNextStepsAnswer) {
  Robot().ExternalAction = [this](TTelnetScenar&, const std::string&, const std::string&) {
    // The router prints its prompt again while the account dialog is open.
    Cnx().Deliver("$ ");
    return std::string("Ok");
  };
  StartShipped();
  Cnx().Deliver("$ ");  // General's "$" leads to action 1, the account request
  // Action 2 typed the log-in and waits for the router's answer to it, not the old prompt.
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"velnadm"}));
  EXPECT_EQ(Robot().indiceAction(), 2);
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
}

TEST_F(ScenarEngine, ExternWithoutHandlerAnswersError) {
  Rig.Start(Shipped("Inicontent"));
  Cnx().Deliver("$ ");
  EXPECT_EQ(Robot().indiceAction(), 101);
}

TEST_F(ScenarEngine, LaterExternAnswerIsAcceptedOnlyWhileAnExternStepWaits) {
  Robot().ExternalAction = [](TTelnetScenar&, const std::string&, const std::string&) { return std::string(); };
  StartShipped();
  Cnx().Deliver("login: ");
  // Waiting for the router: an extern answer is not expected and changes nothing.
  Robot().ReponseExterne("Ok");
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  EXPECT_EQ(Robot().indiceAction(), 2);
  Rig.Start("");  // refused: a robot plays one run
  EXPECT_EQ(Robot().indiceAction(), 2);

  for (const char* answer : {"Password: ", "$ "}) Cnx().Deliver(answer);
  while (Robot().indiceAction() != 21 && Robot().statut() == statut_waitingprompt) Cnx().Deliver("$ ");
  ASSERT_EQ(Robot().indiceAction(), 21);
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  Robot().ReponseExterne("Ok");
  EXPECT_EQ(Robot().statut(), statut_NormalTerminaison);
  EXPECT_EQ(Robot().indiceAction(), 110);
}

TEST_F(ScenarEngine, ExternAnswerGivenWhileTheHandlerRunsIsEvaluatedWhenItReturns) {
  Robot().ExternalAction = [](TTelnetScenar& robot, const std::string&, const std::string&) {
    robot.ReponseExterne("Ok");  // "receive too fast": kept until the handler returns
    EXPECT_EQ(robot.statut(), statut_progess);
    return std::string();
  };
  Rig.Start(Shipped("Inicontent"));
  Cnx().Deliver("$ ");
  // The answer "Ok" took action 1 on to action 2, which typed the (empty) log-in.
  EXPECT_EQ(Robot().indiceAction(), 2);
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{""}));
}

TEST_F(ScenarEngine, StepsThatAnswerThemselvesInACircleEndAsAFaultyScenario) {
  int calls = 0;
  Robot().ExternalAction = [&calls](TTelnetScenar&, const std::string&, const std::string&) {
    ++calls;
    return std::string("Nada");
  };
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=1\n[Action_1]\ntype=extern\ncmd=again\ndefaultaction=1\n");
  Cnx().Deliver("login: ");
  // No stack overflow: the circle goes on one step per turn of the loop past a few nested ones.
  EXPECT_LE(calls, TTelnetScenar::MaxChainedSteps + 1);
  Pass(TLoopDuration(1000));
  EXPECT_EQ(Robot().statut(), statut_wrongaction);
  EXPECT_NE(Robot().infocmd().find("sans fin"), std::string::npos);
  EXPECT_EQ(calls, TTelnetScenar::MaxSelfAnsweredSteps);
}

// ------------------------------------------------------------------------------------------------
// Timer

TEST_F(ScenarEngine, TenthTickWithoutAnswerInjectsTimerExpired) {
  Rig.Start("[General]\nTimerMax=10\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=x\nprompt1=Timer Expired\n"
            "prompt1_action=50\n[Action_50]\ncmd=y\n");
  Cnx().Deliver("login: ");
  ASSERT_EQ(Robot().indiceAction(), 2);
  Pass(TLoopDuration(9500));
  EXPECT_EQ(Robot().indiceAction(), 2);
  Pass(TLoopDuration(1000));
  EXPECT_EQ(Robot().indiceAction(), 50);
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"x", "y"}));
}

TEST_F(ScenarEngine, OnlyTheUnderscorelessTimerDefaultIsRead) {
  const std::string steps = "prompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=x\n[Action_50]\ncmd=y\n";
  {
    TRobotRig rig(*Loop);
    rig.Start("[General]\nTimerMax=2\n_DefaultActionWhenTimerExpired=50\n" + steps);
    rig.Cnx->Deliver("login: ");
    Pass(TLoopDuration(2500));
    EXPECT_EQ(rig.Robot->statut(), statut_wrongaction);
    EXPECT_EQ(rig.Robot->infocmd(), "Anormal quit... Undefined Action");
  }
  TRobotRig rig(*Loop);
  rig.Start("[General]\nTimerMax=2\nDefaultActionWhenTimerExpired=50\n" + steps);
  rig.Cnx->Deliver("login: ");
  Pass(TLoopDuration(2500));
  EXPECT_EQ(rig.Robot->indiceAction(), 50);
}

// ------------------------------------------------------------------------------------------------
// Ends of a run

TEST_F(ScenarEngine, ErrorStepEndsWithItsEventsInOrder) {
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=9\n[Action_9]\ntype=error\nbloc=5\nErrorMsg=bad <b>@!k!@</b>\n");
  Robot().Dico_InsertOrModif("k", "router");
  Cnx().Deliver("login: ");
  EXPECT_EQ(Robot().statut(), statut_anormalTerminaison);
  EXPECT_EQ(Robot().infocmd(), "Identified Error : bad <b>router</b>");
  EXPECT_TRUE(Rig.HasRun({"OnAnormalExit", "OnExit", "OnChangeProgess"}));
  EXPECT_EQ(Rig.Count("OnExit"), 1);
  EXPECT_FALSE(Cnx().IsConnected());
  EXPECT_TRUE(Cnx().Sent.empty());
}

TEST_F(ScenarEngine, NormalEndTypesTheCommandWithoutWaitingForAnAnswer) {
  Rig.Start("[General]\nprogessmax=31\nprompt1=login:\nprompt1_action=111\n[Action_111]\nbloc=6\ninprogress=22\n"
            "cmd=exit\nNormalTerminaison=true\n");
  Cnx().Deliver("login: ");
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"exit"}));
  EXPECT_EQ(Robot().statut(), statut_NormalTerminaison);
  EXPECT_EQ(Robot().inprogress(), 31);
  EXPECT_TRUE(Rig.HasRun({"OnChangeProgess", "OnNormalExit", "OnExit"}));
  EXPECT_EQ(Rig.Count("OnExit"), 1);
}

TEST_F(ScenarEngine, NoNextActionEndsAsWrongAction) {
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=x\nprompt1=ok\nprompt1_action=3\n"
            "[Action_3]\ncmd=y\n");
  Cnx().Deliver("login: ");
  Cnx().Deliver("what?");  // action 2 has no prompt for this and no default: the robot waits
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  // An action without any prompt takes the first output as its answer, and its default action.
  TRobotRig rig(*Loop);
  rig.Start("[General]\nprompt1=login:\nprompt1_action=2\n[Action_2]\ncmd=x\n");
  rig.Cnx->Deliver("login: ");
  rig.Cnx->Deliver("anything");
  EXPECT_EQ(rig.Robot->statut(), statut_wrongaction);
  EXPECT_EQ(rig.Robot->infocmd(), "Anormal quit... Undefined Action");
  EXPECT_TRUE(rig.HasRun({"OnChangeProgess", "OnAnormalExit", "OnExit"}));
}

TEST_F(ScenarEngine, ConnectionLostBeforeTheFirstPromptIsTimerExpiredAtGeneral) {
  StartShipped();
  ASSERT_EQ(Robot().statut(), statut_waitingfirstprompt);
  Cnx().Drop();
  EXPECT_EQ(Robot().indiceAction(), 106);
  EXPECT_EQ(Robot().statut(), statut_anormalTerminaison);

  TRobotRig refused(*Loop);
  refused.Cnx->RefuseConnection = true;
  refused.Start(Shipped("Inicontent"));
  EXPECT_EQ(refused.Robot->indiceAction(), 106);
}

TEST_F(ScenarEngine, StepWaitingWhenTheConnectionDropsEndsByItsTimer) {
  StartShipped();
  Cnx().Deliver("login: ");
  Cnx().Drop();
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  Pass(TLoopDuration(89500));
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);
  Pass(TLoopDuration(1000));
  EXPECT_EQ(Robot().indiceAction(), 103);
}

TEST_F(ScenarEngine, SendingOnAClosedConnectionIsTimerExpiredAtOnce) {
  StartShipped();
  Cnx().Deliver("login: ");
  Cnx().Drop();
  Cnx().Deliver("Password: ");  // the answer came, but the password cannot be typed any more
  EXPECT_EQ(Robot().indiceAction(), 103);
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"velnadm"}));
}

TEST_F(ScenarEngine, StopInterruptsARunningRobotButKeepsAnEndedOne) {
  StartShipped();
  Robot().Stop();
  EXPECT_EQ(Robot().statut(), statut_Interupted);
  Cnx().Deliver("login: ");  // events are detached
  EXPECT_EQ(Robot().indiceAction(), 0);

  TRobotRig ended(*Loop);
  ended.Start("[General]\nprompt1=login:\nprompt1_action=9\n[Action_9]\ntype=error\n");
  ended.Cnx->Deliver("login: ");
  ended.Robot->Stop();
  EXPECT_EQ(ended.Robot->statut(), statut_anormalTerminaison);
}

TEST_F(ScenarEngine, ARecreatedConnectionIsBoundToTheRobot) {
  Robot().FreeTelnetConnection();
  EXPECT_FALSE(Robot().HasTelnetConnection());
  StartShipped();  // makes a new connection
  ASSERT_TRUE(Robot().HasTelnetConnection());
  Cnx().Deliver("login: ");
  EXPECT_EQ(Robot().indiceAction(), 2);
}

// ------------------------------------------------------------------------------------------------
// Trace and states

TEST_F(ScenarEngine, TracesUnderItsOwnCategoryAndGivesTheCallersBack) {
  TScopedMemoryTrace trace;
  Trace().SetCategory("Wizard");
  StartShipped();
  Cnx().Deliver("login: ");
  EXPECT_EQ(Trace().Category(), "Wizard");
  const auto& records = trace.Sink().Records();
  ASSERT_FALSE(records.empty());
  for (const auto& record : records) EXPECT_EQ(record.Category, "Scenaristique Telnet") << record.Text;
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::EnterMethod, "TTelnetScenar - PromptDetected"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Telnet : Next action in section 2"));

  // A robot told to be silent writes nothing at all.
  trace.Sink().Clear();
  TRobotRig quiet(*Loop);
  quiet.Robot->SetCodeSiteSpeak(false);
  quiet.Robot->Dico_InsertOrModif("Telnetlogin", "x");
  quiet.Start(Shipped("Inicontent"));
  quiet.Cnx->Deliver("login: ");
  EXPECT_EQ(quiet.Robot->indiceAction(), 2);
  EXPECT_TRUE(trace.Sink().Records().empty());
}

TEST(ScenarStatut, NamesAreTheTraceTexts) {
  const std::pair<int, const char*> names[] = {
      {0, "statut_Created"},        {1, "statut_Connectingtelnet"},   {2, "statut_waitingfirstprompt"},
      {3, "statut_progess"},        {4, "statut_waitingprompt"},      {5, "statut_NormalTerminaison"},
      {6, "statut_wrongaction"},    {7, "statut_anormalTerminaison"}, {8, "8"},
      {9, "statut_Interupted"},     {10, "statut_TestingConnection"}, {11, "statut_TestingConnection_ConnectOk"},
      {12, "statut_TestingConnection_CannotConnect"},
  };
  for (const auto& [value, name] : names) EXPECT_EQ(StatutName(value), name);
}

// ------------------------------------------------------------------------------------------------
// Action numbers

TEST_F(ScenarEngine, ActionNumbersAndDefaultPlusPlus) {
  Rig.Start("[General]\nprompt1=login:\nprompt1_action=-5\n[Action_-5]\ncmd=neg\ndefaultaction=++\n"
            "[Action_-4]\ncmd=zero\nprompt1=x\nprompt1_action=0\n[Action_0]\ncmd=back\nprompt1=login:\n");
  Cnx().Deliver("login: ");
  Cnx().Deliver("anything");
  EXPECT_EQ(Robot().indiceAction(), -4);
  Cnx().Deliver("x");
  EXPECT_EQ(Robot().indiceAction(), 0);
  // The answer of action 0 is routed by General.
  Cnx().Deliver("login:");
  EXPECT_EQ(Robot().indiceAction(), -5);
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"neg", "zero", "back", "neg"}));
}

TEST_F(ScenarEngine, MissingSectionGoesOnUnlessServingTheTelnetTest) {
  const std::string scenario = "[General]\n" + Always + "prompt1=login:\nprompt1_action=2\n";
  Rig.Start(scenario);
  Cnx().Deliver("login: ");
  EXPECT_EQ(Lines(Cnx().Sent), (std::vector<std::string>{"errorcmdnotfound"}));
  EXPECT_EQ(Robot().statut(), statut_waitingprompt);

  TRobotRig test(*Loop);
  test.Robot->SetServingTelnetTest(true);
  test.Start(scenario);
  test.Cnx->Deliver("login: ");
  EXPECT_EQ(test.Robot->statut(), statut_anormalTerminaison);
  EXPECT_TRUE(test.Cnx->Sent.empty());
  EXPECT_EQ(test.Count("OnExit"), 1);
}

// ------------------------------------------------------------------------------------------------
// Faulty scenarios and hostile values

struct TFaultCase {
  std::string Scenario;
  const char* Section;
  const char* Key;
};

TEST_F(ScenarEngine, ValueThatIsNotAnIntegerEndsTheRunNamingIt) {
  const std::string login = "prompt1=login:\nprompt1_action=2\n";
  const TFaultCase cases[] = {
      {"[General]\nTimerMax=90s\n" + login, "General", "TimerMax"},
      {"[General]\nTimerMax=-1\n" + login, "General", "TimerMax"},
      {"[General]\nprogessmax=\n" + login, "General", "progessmax"},
      {"[General]\n" + login + "[Action_2]\ncmd=x\nbloc=two\n", "Action_2", "bloc"},
      {"[General]\nprompt1=login:\nprompt1_action=2b\n[Action_2]\ncmd=x\n", "General", "prompt1_action"},
      {"[General]\nprompt1=login:\ndefaultaction=+\n", "General", "defaultaction"},
  };
  for (const auto& c : cases) {
    TRobotRig rig(*Loop);
    rig.Start(c.Scenario);
    if (rig.Robot->statut() < statut_NormalTerminaison) rig.Cnx->Deliver("login: ");
    EXPECT_EQ(rig.Robot->statut(), statut_wrongaction) << c.Scenario;
    const std::string& info = rig.Robot->infocmd();
    EXPECT_NE(info.find(std::string("[") + c.Section + "]"), std::string::npos) << info;
    EXPECT_NE(info.find(c.Key), std::string::npos) << info;
    EXPECT_TRUE(rig.Cnx->Sent.empty()) << c.Scenario;
    EXPECT_EQ(rig.Count("OnExit"), 1) << c.Scenario;
  }
}

TEST_F(ScenarEngine, DictionaryValueCannotAddLinesToTheSession) {
  Robot().Dico_InsertOrModif("Telnetlogin", "velnadm\r\nreboot\n");
  Robot().Dico_InsertOrModif("Telnetpass", std::string("p\0w", 3));
  Rig.Start(Shipped("Inicontent"));
  Cnx().Deliver("login: ");
  Cnx().Deliver("Password: ");
  EXPECT_EQ(Cnx().Sent, (std::vector<std::string>{"velnadmreboot\r", "pw\r"}));
}

}  // namespace
}  // namespace velnari
