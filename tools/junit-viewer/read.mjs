// Reads a JUnit XML report with xunit-viewer's own parser (pinned in package.json here) and
// prints what it made of it as JSON: every suite by name with its tests' names, classes,
// statuses and messages. Fails (status 1) when the parser rejects the report.
//
//   node read.mjs REPORT.xml
import fs from 'node:fs';
import parse from 'xunit-viewer/src/cli/parse.js';

const [file] = process.argv.slice(2);
if (!file) {
  console.error('usage: node read.mjs REPORT.xml');
  process.exit(2);
}
try {
  const { suites } = await parse(fs.readFileSync(file, 'utf8'));
  const read = Object.values(suites).map((suite) => ({
    name: suite.name,
    tests: Object.values(suite.tests).map((test) => ({
      name: test.name,
      classname: test.classname,
      status: test.status,
      messages: test.messages,
    })),
    systemOut: suite.systemOut,
  }));
  console.log(JSON.stringify(read, null, 1));
} catch (error) {
  console.error(`xunit-viewer rejects ${file}: ${error.message}`);
  process.exit(1);
}
