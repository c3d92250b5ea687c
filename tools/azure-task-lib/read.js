// Reads the lines of a log as the Azure Pipelines agent does, with the command parser of the
// Azure Pipelines Task SDK (pinned in package.json here), and prints each line as JSON: a
// logging command with its properties and message unescaped, or a plain line. Fails
// (status 1) on a command the parser rejects and on a line that holds a command anywhere
// but at its start: the agent runs the first "##vso[" of any line, so such a line is a
// command that its writer did not mean.
//
//   node read.js LOG
'use strict';
const fs = require('node:fs');
const { commandFromString } = require('azure-pipelines-task-lib/taskcommand');

const PREFIX = '##vso[';
const file = process.argv[2];
if (!file) {
  console.error('usage: node read.js LOG');
  process.exit(2);
}

const text = fs.readFileSync(file, 'utf8');
const lines = text.endsWith('\n') ? text.slice(0, -1).split('\n') : text.split('\n');
const read = [];
let failed = false;
for (const line of lines) {
  const at = line.indexOf(PREFIX);
  if (at < 0) {
    read.push({ plain: line });
    continue;
  }
  if (at > 0) {
    console.error(`a command inside a line: ${JSON.stringify(line)}`);
    failed = true;
    continue;
  }
  try {
    const command = commandFromString(line);
    read.push({ command: command.command, properties: command.properties, message: command.message });
  } catch (error) {
    console.error(`the SDK rejects ${JSON.stringify(line)}: ${error.message}`);
    failed = true;
  }
}
console.log(JSON.stringify(read, null, 1));
process.exit(failed ? 1 : 0);
