import QtQml

// The run's names the speech bubble reads and calls, with what each call did. ask keeps the
// run's rule: a question that is empty once trimmed is ignored.
QtObject {
    property var asked: undefined
    property var answer: undefined
    property bool answering: false
    property var escalationAdvice: undefined
    property var rulesTip: undefined
    property var escalationLine: undefined
    property var tip: undefined
    property bool tipsHidden: false
    property var questions: []
    property int clears: 0

    function ask(question) {
        questions = questions.concat([question])
        const trimmed = question.trim()
        if (trimmed.length === 0)
            return
        asked = trimmed
        answer = undefined
        answering = true
        tipsHidden = false
    }
    function clearAnswer() {
        clears += 1
        asked = undefined
        answer = undefined
        answering = false
    }
}
